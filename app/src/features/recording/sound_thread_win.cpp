/*
 * Runs the sound pump on its own thread. The thread sleeps on wake_ until begin() hands over
 * writer, pump and start time under mutex_, then feeds sound periodically until stop() sets
 * stopping_ and joins. Capture, writer and pump are only referred to, so they must outlive the
 * thread's work.
 */
#include "features/recording/sound_thread_win.hpp"

#include "base/os_error.hpp"
#include "base/start_thread.hpp"

namespace tavrin::recording {

SoundThread::SoundThread(AudioCapture& capture, std::function<void(std::string_view line)> log)
    : capture_(capture), log_(std::move(log)) {}

Result<std::unique_ptr<SoundThread>, std::string> SoundThread::start(AudioCapture& capture,
                                                                     std::function<void(std::string_view line)> log,
                                                                     const SoundThreadStarter& starter) {
    std::unique_ptr<SoundThread> sound(new SoundThread(capture, std::move(log)));
    // The raw pointer stays good because the object lives on the heap and its destructor joins the
    // thread.
    std::function<void()> body = [s = sound.get()] { s->run(); };
    Result<std::thread, std::error_code> thread =
        starter ? starter(std::move(body)) : start_thread("recording-sound", std::move(body));
    if (!thread) return err("the sound thread can't start (" + error_code_text(thread.error()) + ")");
    sound->thread_ = std::move(thread).value();
    return sound;
}

SoundThread::~SoundThread() { stop(); }

void SoundThread::begin(Mp4Writer& writer, SoundPump& pump, std::chrono::steady_clock::time_point start) {
    {
        const std::lock_guard lock(mutex_);
        writer_ = &writer;
        pump_ = &pump;
        start_ = start;
    }
    wake_.notify_all();
}

void SoundThread::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The check lets stop() run twice, as when the destructor follows an explicit call, or when no
    // thread was started.
    if (thread_.joinable()) thread_.join();
}

void SoundThread::run() {
    // The capture's interfaces were made in the recording thread's multithreaded apartment.
    const ComApartment com(COINIT_MULTITHREADED);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || writer_ != nullptr; });
    // If stop() came before begin(), the predicate is already true and the loop is skipped, so the
    // null writer_ isn't dereferenced.
    while (!wake_.wait_for(lock, kSoundPeriod, [this] { return stopping_; })) {
        Mp4Writer& writer = *writer_;
        SoundPump& pump = *pump_;
        const auto start = start_;
        // Feeding can take long; without the lock held, stop() can set its flag meanwhile.
        lock.unlock();
        const double elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Status<WindowsError> fed = feed_sound(capture_, writer, pump, elapsed_s); !fed) {
            log_("sound couldn't be written: " + windows_error_text(fed.error()));
        }
        lock.lock();
    }
}

}  // namespace tavrin::recording
