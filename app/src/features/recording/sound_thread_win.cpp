#include "features/recording/sound_thread_win.hpp"

#include "base/thread_name.hpp"

namespace tavrin::recording {

SoundThread::SoundThread(AudioCapture& capture, Mp4Writer& writer, SoundPump& pump,
                         std::chrono::steady_clock::time_point start, std::function<void(std::string_view line)> log)
    : capture_(capture), writer_(writer), pump_(pump), start_(start), log_(std::move(log)) {
    thread_ = std::thread([this] { run(); });
}

SoundThread::~SoundThread() { stop(); }

void SoundThread::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SoundThread::run() {
    set_current_thread_name("recording-sound");
    // The capture's interfaces were made in the recording thread's multithreaded apartment.
    const ComApartment com(COINIT_MULTITHREADED);
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kSoundPeriod, [this] { return stopping_; })) {
        lock.unlock();
        const double elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (Status<WindowsError> fed = feed_sound(capture_, writer_, pump_, elapsed_s); !fed) {
            log_("sound couldn't be written: " + windows_error_text(fed.error()));
        }
        lock.lock();
    }
}

}  // namespace tavrin::recording
