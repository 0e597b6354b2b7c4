// The recording's sound on a thread of its own. Reading the capture can wait (under Wine on its
// audio driver's lock, now and then for seconds) and the AAC encode takes its time; on the picture
// loop's thread either cost slots of a 60 fps recording on a busy machine. Here they can't: every
// kSoundPeriod the thread takes what the capture has and runs the pump (resampling, silence for
// gaps, batches of 50 ms or more) into the writer, whose sink the picture loop shares
// (shared_sink). The recording thread starts it before the writer is made, so that a thread that
// can't start leaves a recording without sound rather than a writer waiting for sound; it begins
// its work once the writer exists and is stopped before the sound is finished. COM for the
// multithreaded apartment on both threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/result.hpp"
#include "features/recording/loopback_win.hpp"

namespace tavrin::recording {

inline constexpr std::chrono::milliseconds kSoundPeriod{20};

// Starts a thread running `body` (start_thread, named "recording-sound"); a test makes it fail.
using SoundThreadStarter = std::function<Result<std::thread, std::error_code>(std::function<void()> body)>;

class SoundThread {
public:
    // The thread, waiting for begin(); the sentence for "recording without sound: {}" when it can't
    // start. `log` takes "sound couldn't be written: {}" when a write fails (the recording goes on).
    static Result<std::unique_ptr<SoundThread>, std::string> start(AudioCapture& capture,
                                                                   std::function<void(std::string_view line)> log,
                                                                   const SoundThreadStarter& starter = {});
    ~SoundThread();  // stops it
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // From now on, every kSoundPeriod, the sound since `start` goes through `pump` into `writer`.
    void begin(Mp4Writer& writer, SoundPump& pump, std::chrono::steady_clock::time_point start);
    // Ends the thread after its current pass and waits for it; the pump is the caller's again.
    void stop();

private:
    SoundThread(AudioCapture& capture, std::function<void(std::string_view line)> log);
    void run();

    AudioCapture& capture_;
    std::function<void(std::string_view line)> log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Mp4Writer* writer_ = nullptr;  // set by begin(), under mutex_
    SoundPump* pump_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavrin::recording
