// The recording's sound on a thread of its own. Reading the capture can wait (under Wine on its
// audio driver's lock, now and then for seconds) and the AAC encode takes its time; on the picture
// loop's thread either cost slots of a 60 fps recording on a busy machine. Here they can't: every
// kSoundPeriod the thread takes what the capture has and runs the pump (resampling, silence for
// gaps, batches of 50 ms or more) into the writer, whose sink the picture loop shares
// (shared_sink). The recording thread starts it after the writer is made and stops it before
// the sound is finished. COM for the multithreaded apartment on both threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "features/recording/loopback_win.hpp"

namespace tavrin::recording {

inline constexpr std::chrono::milliseconds kSoundPeriod{20};

class SoundThread {
public:
    // `start` is the recording's start instant; a failed write goes to `log` as
    // "sound couldn't be written: {}" and the recording goes on.
    SoundThread(AudioCapture& capture, Mp4Writer& writer, SoundPump& pump, std::chrono::steady_clock::time_point start,
                std::function<void(std::string_view line)> log);
    ~SoundThread();  // stops it
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // Ends the thread after its current pass and waits for it; the pump is the caller's again.
    void stop();

private:
    void run();

    AudioCapture& capture_;
    Mp4Writer& writer_;
    SoundPump& pump_;
    std::chrono::steady_clock::time_point start_;
    std::function<void(std::string_view line)> log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavrin::recording
