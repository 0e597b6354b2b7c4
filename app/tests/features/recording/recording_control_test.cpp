// Recording control with the system replaced: the start wait, the recording thread's reports, the
// shortcut, the area worker and the finish callback.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text.hpp"
#include "features/recording/recorder_files.hpp"
#include "features/recording/recording_control.hpp"
#include "support/app_core.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A stored value that isn't on offer falls back to a default: 45 and 0 both give 60 s, while 24, 0
// and 120 all give 30 fps. The two lists are separate, so 120 stands as a time limit but not as a
// frame rate.
TEST(RecordingPrefsRules, TimeLimitAndFrameRate) {
    const std::pair<std::uint32_t, std::int64_t> limits[] = {{15, 15}, {30, 30}, {120, 120}, {300, 300},
                                                             {45, 60}, {0, 60}, {60, 60}};
    for (const auto& [stored, want] : limits) EXPECT_EQ(record_time_limit(stored).count(), want) << stored;
    const std::pair<std::uint32_t, std::uint32_t> rates[] = {{60, 60}, {30, 30}, {24, 30}, {0, 30}, {120, 30}};
    for (const auto& [stored, want] : rates) EXPECT_EQ(record_fps(stored), want) << stored;
}

TEST(RecordingTexts, StemAndSavedNotice) {
    // Hour, minute and second are padded to two digits and run together: 9, 5, 3 becomes 090503.
    EXPECT_EQ(recording_stem({2026, 12, 10, 9, 5, 3}), "Screen Recording 2026-12-10 090503");
    struct Case {
        std::chrono::nanoseconds duration;
        bool copied;
        fs::path file;
        std::string want;
    };
    // Whole seconds are cut, not rounded, with one second as the least shown: 12,900 ms reads "12
    // s" and 400 ms reads "1 s".
    const Case cases[] = {
        {milliseconds(400), false, fs::path("Videos") / "Screen Recordings" / "a.mp4",
         "1 s \u00b7 Saved to Screen Recordings. Click to show it."},
        // The folder the file really went to, not always the default's name.
        {milliseconds(12900), true, fs::path("D") / "Clips" / "a.mp4",
         "12 s \u00b7 Copied, and saved to Clips. Click to show it."},
    };
    for (const Case& c : cases) EXPECT_EQ(recording_saved_text(c.duration, c.copied, c.file), c.want);
}

TEST(RecordingTexts, PlaceholderSize) {
    struct Case {
        PixelRect area;
        std::uint32_t w, h;
    };
    // Each side is limited on its own, to 16..1920 by 9..1080, so the shape isn't kept: 4 × 4
    // grows to 16 × 9, and the 6000 × 2000 area, three times as wide as high, becomes 1920 × 1080.
    const Case cases[] = {{{0, 0, 640, 480}, 640, 480}, {{0, 0, 4, 4}, 16, 9}, {{-3000, 0, 3000, 2000}, 1920, 1080}};
    for (const Case& c : cases) {
        const Picture p = placeholder_thumbnail(c.area);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        // Must stop the test on a mismatch: the check of the last pixel steps back four bytes from
        // the end, which an empty buffer doesn't have.
        ASSERT_EQ(p.rgba.size(), std::size_t{c.w} * c.h * 4);
        const std::vector<std::uint8_t>& rgba = p.rgba;
        // The last pixel stands for the fill: it is the one that would be missed if the fill ended
        // early.
        EXPECT_EQ(std::vector<std::uint8_t>(rgba.end() - 4, rgba.end()), (std::vector<std::uint8_t>{48, 48, 52, 255}));
    }
}

// A recording thread whose recorder is scripted by the test.
struct Harness {
    // Guards log, finished and waiter_returned, which are shared with the recording thread. The
    // tests read log and finished without it, but only after join(), when no thread can write any
    // more.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;
    std::vector<std::string> finished;  // what the callback received
    std::vector<std::thread> threads;
    bool waiter_returned = false;

    // Joins whatever a test left running, for instance after a failed ASSERT. Destroying a
    // joinable std::thread ends the process, and the bodies still use the mutex and lists of this
    // object, so they have to end before the members go.
    ~Harness() {
        for (std::thread& t : threads) t.join();
    }
    // Runs the body on a real thread, kept here for joining. An empty optional means the thread
    // started; a text would be the reason it didn't, as in ThreadThatCantStart.
    ThreadLauncher launcher() {
        return [this](std::function<void()> body) -> std::optional<std::string> {
            threads.emplace_back(std::move(body));
            return std::nullopt;
        };
    }
    // Flattens the result to one line, "outcome 7" or "error ...", so a test can compare both the
    // content and the number of calls in one check.
    RecordingFinished callback() {
        return [this](RecordResult r) {
            std::lock_guard lock(mutex);
            finished.push_back(r ? "outcome " + std::to_string(r.value().frames) : "error " + r.error());
            changed.notify_all();
        };
    }
    // The media steps do nothing and report success, so a test needs no real media system; a test
    // that wants a failure there replaces start_media afterwards.
    RecordingThreadSteps steps(Recorder record) {
        RecordingThreadSteps s;
        s.start_media = [] { return std::optional<std::string>(); };
        s.stop_media = [] {};
        s.record = std::move(record);
        s.log = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            log.emplace_back(line);
        };
        return s;
    }
    // Lets a recorder go on that is holding back its start report until the waiter has given up.
    void mark_waiter_returned() {
        std::lock_guard lock(mutex);
        waiter_returned = true;
        changed.notify_all();
    }
    void join() {
        for (std::thread& t : threads) t.join();
        // Emptied so that the destructor doesn't join the same threads again, which would throw.
        threads.clear();
    }
};

// The scripted recorders ignore the request, so its values only have to be there.
RecordRequest any_request() {
    RecordRequest r;
    r.path = "x.mp4";
    return r;
}

TEST(StartRecording, StartedRecordingStopsAndReportsOnce) {
    Harness h;
    auto record = [](const RecordRequest&, std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed,
                     const StartReportSender& report) {
        // Has to come before the loop: start_recording_with is waiting for this report, and the
        // test sets stop only after that call has returned.
        report.send(StartReport{});
        while (!stop.load()) {
            elapsed.store(5);
            std::this_thread::yield();
        }
        // The second value is true where the recorder sent its start report and false where it
        // failed before that, as in the next test.
        return RecorderRun{recording::Outcome{"x.mp4", 7}, true};
    };
    auto handle = start_recording_with(any_request(), h.callback(), h.steps(record), h.launcher(), seconds(20));
    ASSERT_TRUE(handle);
    // No race here: the recorder can't leave its loop before the next line sets stop.
    EXPECT_FALSE(handle.value().finished->load());
    handle.value().stop->store(true);
    h.join();
    // The recorder is never given this flag, so it is the code around it on the recording thread
    // that sets it once the recorder has returned.
    EXPECT_TRUE(handle.value().finished->load());
    EXPECT_EQ(h.finished, std::vector<std::string>{"outcome 7"});
    EXPECT_TRUE(h.log.empty());
}

// A recorder that ends without a start report fails the start: its error becomes the return value
// of start_recording_with. The finish callback stays silent, or the user would hear of the same
// failure twice; the log still gets its line.
TEST(StartRecording, SetupFailureGoesToTheWaiterOnly) {
    Harness h;
    auto record = [](const RecordRequest&, std::atomic<bool>&, std::atomic<std::uint64_t>&, const StartReportSender&) {
        return RecorderRun{err(std::string("The area is too small to record.")), false};
    };
    auto handle = start_recording_with(any_request(), h.callback(), h.steps(record), h.launcher(), seconds(20));
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), "The area is too small to record.");
    h.join();
    EXPECT_TRUE(h.finished.empty());
    EXPECT_EQ(h.log, std::vector<std::string>{"recording failed: The area is too small to record."});
}

TEST(StartRecording, MediaFoundationFailureIsAStartFailure) {
    Harness h;
    // There is no recorder to call: the failed media start has to end the thread's work before it
    // gets to the record step.
    RecordingThreadSteps steps = h.steps({});
    steps.start_media = [] { return std::optional<std::string>("Media Foundation isn't available (x)"); };
    auto handle = start_recording_with(any_request(), h.callback(), steps, h.launcher(), seconds(20));
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), "Media Foundation isn't available (x)");
    h.join();
    EXPECT_TRUE(h.finished.empty());
}

TEST(StartRecording, ThreadThatCantStart) {
    Harness h;
    auto refuse = [](std::function<void()>) { return std::optional<std::string>("no threads (os error 8)"); };
    // The caller's own handle, passed in so that its flags can be read even though the returned
    // result holds only an error. Copies of a handle share their flags.
    RecordingHandle cells;
    auto handle = start_recording_with(any_request(), h.callback(), h.steps({}), refuse, seconds(20), cells);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), "no threads (os error 8)");
    EXPECT_TRUE(cells.finished->load());  // nothing runs: a quit doesn't wait for it
}

// A recorder that reports its start only after the waiter gave up: the waiter's "didn't start" is
// the only word the user gets; the late recorder is stopped and its end is only logged.
TEST(StartRecording, LateStartGivesOneReport) {
    Harness h;
    auto record = [&h](const RecordRequest&, std::atomic<bool>& stop, std::atomic<std::uint64_t>&,
                       const StartReportSender& report) {
        {
            std::unique_lock lock(h.mutex);
            // The condition also covers a waiter that returned before this wait began, when the
            // notification would be missed. The 20 s only bound a test that has gone wrong.
            h.changed.wait_for(lock, seconds(20), [&h] { return h.waiter_returned; });
        }
        report.send(StartReport{});
        // Nothing in this test sets stop, so it is start_recording_with that has asked the late
        // recorder to end.
        EXPECT_TRUE(stop.load());
        return RecorderRun{err(std::string(recording::kNothingRecordedText)), true};
    };
    // The 30 ms run out on every run, because the recorder holds its report back until this call
    // has returned.
    auto handle = start_recording_with(any_request(), h.callback(), h.steps(record), h.launcher(), milliseconds(30));
    // Comes before the ASSERT: if that returned early, the recorder would sit out its 20 s while
    // the harness waits to join it.
    h.mark_waiter_returned();
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), kDidntStartText);
    h.join();
    // The run is marked as started, yet the callback isn't called, because the caller has already
    // been given an error for this recording.
    EXPECT_TRUE(h.finished.empty());
    EXPECT_EQ(h.log, std::vector<std::string>{"recording failed: Nothing was recorded."});
}

// Runs the control code on a real Core with the steps around it scripted. What the user would
// notice goes to journal_ in order, and what the recorder would be asked for goes to requests_, so
// an empty journal shows that something happened quietly.
class ControlWithCore : public ::testing::Test {
protected:
    // The steps refer to the fixture's members, while prefs and the dragged area are copied in. An
    // empty dragged area plays a cancelled selection.
    RecordSelectSteps select_steps(Prefs prefs, std::optional<PixelRect> dragged) {
        RecordSelectSteps s;
        s.screen_refusal = [this] { return refusal_; };
        s.prefs = [prefs] { return prefs; };
        // Left of the main monitor, so an area taken from here can't be mistaken for a dragged
        // one.
        s.monitor_under_pointer = [] { return PixelRect{-1920, 0, 0, 1080}; };
        s.select = [dragged] { return dragged; };
        s.default_folder = [this] { return dir_ / "Screen Recordings"; };
        s.local_time = [] { return LocalTime{2026, 12, 10, 9, 5, 3}; };
        // Starts no thread and hands back the very cells it was given, so the test and the control
        // code watch the same flags. starting_ runs before the return, which is the time when the
        // recording has been asked for but isn't stored yet; the error, if one is set, comes after
        // it.
        s.start = [this](RecordRequest r, RecordingFinished, RecordingHandle cells) -> Result<RecordingHandle, std::string> {
            requests_.push_back(r);
            if (starting_) starting_(cells);
            if (start_error_) return err(*start_error_);
            return cells;
        };
        s.on_finished = [](PixelRect) { return RecordingFinished{}; };
        s.notice = [this](std::string_view title, std::string_view text, NoticeAction) {
            journal_ += "notice " + std::string(title) + ": " + std::string(text) + "\n";
        };
        s.refresh_tray = [this] { journal_ += "refresh\n"; };
        return s;
    }

    // The order of these members matters, since they are initialised from top to bottom: dir_
    // refers into folders_, app_ is made from folders_, and events_ and core_ refer into app_.
    testing::ScratchAppFolders folders_{"recctl"};
    const fs::path& dir_ = folders_.root();
    testing::CoreAndEvents app_ = testing::make_core(EngineClient{}, Prefs{}, folders_.data());
    UiEventReceiver& events_ = app_.events;
    std::shared_ptr<Core>& core_ = app_.core;
    std::string journal_;
    std::vector<RecordRequest> requests_;
    std::optional<std::string> start_error_;
    std::optional<std::string> refusal_;  // the system's refusal of the screen
    std::function<void(const RecordingHandle&)> starting_;  // while the start waits for its report
};

TEST_F(ControlWithCore, ToggleStopsARunningRecording) {
    RecordingHandle running;
    core_->recording.set(running);
    // In order: claim the capture slot, start the area worker, beep. The first two answer whether
    // they succeeded. With a recording running none of them is wanted, and a "begin" in the
    // journal would show that the slot had been claimed anyway.
    ToggleSteps steps{[this] { journal_ += "begin\n"; return true; }, [] { return true; }, [] {}};
    toggle_recording_with(*core_, steps);
    EXPECT_TRUE(running.stop->load());
    EXPECT_EQ(journal_, "");
}

// The quit path: the recording is asked to stop, and while it winds down nobody can store another.
TEST_F(ControlWithCore, QuitStopsTheRecordingAndHoldsTheSlotUntilItEnds) {
    RecordingHandle running;
    core_->recording.set(running);
    std::atomic<bool> stored{false};
    std::atomic<bool> stored_before_finish{false};
    // Plays the recorder: once asked to stop it lets a second thread try to store another
    // recording, looks whether that got through, and only then reports its own end.
    std::thread recorder([&] {
        while (!running.stop->load()) std::this_thread::yield();
        std::thread select([&] {
            core_->recording.set(RecordingHandle{});  // a record-select worker storing its handle
            stored = true;
        });
        std::this_thread::sleep_for(milliseconds(100));  // room for the store, were the slot free
        stored_before_finish = stored.load();
        // Set before the join below. The other thread is held up until the quit's wait ends, and
        // that wait ends on this flag, so joining first would leave them waiting for each other
        // until the time limit.
        running.finished->store(true);
        select.join();
    });
    stop_recording_and_wait(*core_);
    recorder.join();
    EXPECT_TRUE(running.finished->load());
    EXPECT_FALSE(stored_before_finish.load());
    EXPECT_TRUE(stored.load());
}

TEST_F(ControlWithCore, QuitWaitsNoLongerThanItsLimit) {
    RecordingHandle hung;
    core_->recording.set(hung);
    const auto start = std::chrono::steady_clock::now();
    stop_recording_and_wait(*core_, milliseconds(200));
    // Only the lower bound is checked, as a busy machine may take longer. The handle never reports
    // its end, so it is the limit that ends the wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
    EXPECT_TRUE(hung.stop->load());

    // Takes the hung recording out first, or the next call would wait for it again, this time up
    // to the default limit.
    core_->recording.set(std::nullopt);
    stop_recording_and_wait(*core_);  // nothing recording: returns at once
}

// A quit while a recording starts (its thread runs, its start report not in yet, so it isn't in the
// recording slot): the recording is asked to stop and its end is waited for, rather than cut off
// by the process's end; and it is stored like any other once its start is reported.
TEST_F(ControlWithCore, QuitWaitsForARecordingThatIsStillStarting) {
    std::atomic<bool> quit_returned{false};
    std::atomic<bool> stopped_before_quit_returned{false};
    std::thread quitter;
    // Called from inside the start step, on the thread of run_record_select, so the quit arrives
    // while the recording is still starting.
    starting_ = [&](const RecordingHandle& cells) {
        // The quit needs a thread of its own: it blocks until finished is set, and that happens at
        // the end of this very callback.
        quitter = std::thread([this, &quit_returned] {
            stop_recording_and_wait(*core_);
            quit_returned = true;
        });
        // The recorder sees the stop, finishes its file and ends.
        const auto until = std::chrono::steady_clock::now() + seconds(10);
        while (!cells.stop->load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
        EXPECT_TRUE(cells.stop->load());
        // Time for the quit to return too early, if it waited only for the stop request and not
        // for the end.
        std::this_thread::sleep_for(milliseconds(100));
        stopped_before_quit_returned = !quit_returned.load();
        cells.finished->store(true);
    };
    // The slot is claimed here as the first step of a toggle would do it; run_record_select gives
    // it back itself, however it ends.
    ASSERT_TRUE(claim_capture(*core_));
    run_record_select(*core_, select_steps(Prefs{}, PixelRect{0, 0, 320, 240}));
    quitter.join();
    EXPECT_TRUE(stopped_before_quit_returned.load());
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_FALSE(core_->capturing.load());
    EXPECT_FALSE(core_->recording_start.get().starting.has_value());
}

// Once the quit has begun, a recording whose area was just chosen doesn't start: no thread, no
// notice, the capture slot free.
TEST_F(ControlWithCore, NoRecordingStartsOnceTheQuitBegan) {
    // Nothing is recording, so this returns at once, but it still marks the quit as begun, and
    // that is what turns the later start away.
    stop_recording_and_wait(*core_);
    ASSERT_TRUE(claim_capture(*core_));
    run_record_select(*core_, select_steps(Prefs{}, PixelRect{0, 0, 320, 240}));
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(journal_, "");
    EXPECT_FALSE(core_->capturing.load());
    EXPECT_FALSE(is_recording(*core_));
}

TEST_F(ControlWithCore, StopRecordingWaitsForTheRecordingToFinish) {
    stop_recording_and_wait(*core_);  // none runs: returns at once
    RecordingHandle handle;
    // Stored directly, because run_record_select would refuse to start a recording after the call
    // above.
    core_->recording.set(handle);
    std::thread recorder([stop = handle.stop, finished = handle.finished] {
        while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Keeps stop and finished apart: a wait that returned as soon as stop was set would find
        // finished still false in the check below.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished->store(true);
    });
    stop_recording_and_wait(*core_);
    EXPECT_TRUE(handle.finished->load());
    recorder.join();
}

TEST_F(ControlWithCore, ToggleBeepsWhenTheSlotIsTaken) {
    // The worker step would write "select", so the lone "beep" shows that a refused claim ends the
    // toggle before a worker is started.
    ToggleSteps steps{[] { return false; }, [this] { journal_ += "select\n"; return true; }, [this] { journal_ += "beep\n"; }};
    toggle_recording_with(*core_, steps);
    EXPECT_EQ(journal_, "beep\n");
}

// The worker that can't start must not keep the slot, or no capture could ever start again.
TEST_F(ControlWithCore, WorkerThatCantStartGivesTheSlotBack) {
    // Uses the real claim, so the slot really is taken when the worker fails and the check below
    // sees it being given back.
    ToggleSteps steps{[this] { return claim_capture(*core_); }, [] { return false; }, [this] { journal_ += "beep\n"; }};
    toggle_recording_with(*core_, steps);
    EXPECT_FALSE(core_->capturing.load());
    EXPECT_EQ(journal_, "beep\n");
}

// A cancelled selection is no failure: no notice and not even a tray refresh, unlike the failed
// start in StartFailureShowsOneNotice.
TEST_F(ControlWithCore, CancelledDragFreesTheSlotQuietly) {
    ASSERT_TRUE(claim_capture(*core_));
    run_record_select(*core_, select_steps(Prefs{}, std::nullopt));
    EXPECT_FALSE(core_->capturing.load());
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(journal_, "");
}

TEST_F(ControlWithCore, RequestFromThePreferences) {
    struct Case {
        RecordArea area;
        std::uint32_t longest, fps;
        std::string folder;
        std::int64_t want_longest;
        std::uint32_t want_fps;
        fs::path want_folder;
        PixelRect want_area;
    };
    const PixelRect dragged{10, 20, 330, 260};
    // The stored 45 s and 24 fps pass through the fallback rules to 60 and 30. An empty or blank
    // folder means the default one, but blanks around a real name belong to it: " Clips " is used
    // as it stands. The Screen case ignores the dragged area.
    const Case cases[] = {
        {RecordArea::Drag, 45, 24, "", 60, 30, "Screen Recordings", dragged},
        {RecordArea::Screen, 300, 60, "   ", 300, 60, "Screen Recordings", {-1920, 0, 0, 1080}},
        {RecordArea::Drag, 15, 30, " Clips ", 15, 30, " Clips ", dragged},
    };
    for (const Case& c : cases) {
        // The cases share one core, and the handles never report their end, so the second and
        // third start while an earlier one is still stored. The journal isn't cleared, which is
        // why three refreshes are expected at the end.
        requests_.clear();
        Prefs prefs;
        prefs.recording.area = c.area;
        prefs.recording.longest = c.longest;
        prefs.recording.fps = c.fps;
        prefs.recording.half = true;
        // Blank settings go in unchanged to reach the default rule; a real name is placed under
        // the scratch folder so that nothing points outside it.
        prefs.recording.folder = c.folder == "" || c.folder == "   " ? c.folder : path_to_utf8(dir_ / c.folder);
        ASSERT_TRUE(claim_capture(*core_));
        run_record_select(*core_, select_steps(prefs, dragged));
        ASSERT_EQ(requests_.size(), 1u);
        const RecordRequest& r = requests_[0];
        EXPECT_EQ(r.longest.count(), c.want_longest);
        EXPECT_EQ(r.fps, c.want_fps);
        EXPECT_EQ(r.path, dir_ / c.want_folder / "Screen Recording 2026-12-10 090503.mp4");
        EXPECT_EQ(r.area.left, c.want_area.left);
        EXPECT_EQ(r.area.bottom, c.want_area.bottom);
        EXPECT_TRUE(r.half && r.frame);
        EXPECT_FALSE(core_->capturing.load());
        EXPECT_TRUE(is_recording(*core_));
    }
    EXPECT_EQ(journal_, "refresh\nrefresh\nrefresh\n");
}

// The 1 × 1 area is passed on unchecked: the refusal comes from the start step. The notice is
// shown once, before the tray refresh, and neither the capture slot nor the recording slot stays
// taken.
TEST_F(ControlWithCore, StartFailureShowsOneNotice) {
    start_error_ = "The area is too small to record.";
    ASSERT_TRUE(claim_capture(*core_));
    run_record_select(*core_, select_steps(Prefs{}, PixelRect{0, 0, 1, 1}));
    EXPECT_EQ(journal_, "notice The screen can't be recorded: The area is too small to record.\nrefresh\n");
    EXPECT_FALSE(core_->capturing.load());
    EXPECT_FALSE(is_recording(*core_));
}

// Where the screen can't be recorded the user hears it before choosing an area, in either mode.
TEST_F(ControlWithCore, AScreenThatCantBeRecordedIsToldBeforeTheArea) {
    refusal_ = std::string(kScreenUnsupportedText);
    for (const RecordArea area : {RecordArea::Drag, RecordArea::Screen}) {
        journal_.clear();
        Prefs prefs;
        prefs.recording.area = area;
        RecordSelectSteps steps = select_steps(prefs, PixelRect{0, 0, 320, 240});
        int areas_asked = 0;
        // Drag mode takes its area from this step and Screen mode from monitor_under_pointer, so
        // counting the calls of both covers either mode.
        steps.select = [&]() -> std::optional<PixelRect> {
            ++areas_asked;
            return PixelRect{0, 0, 320, 240};
        };
        steps.monitor_under_pointer = [&] {
            ++areas_asked;
            return PixelRect{0, 0, 1920, 1080};
        };
        ASSERT_TRUE(claim_capture(*core_));
        run_record_select(*core_, steps);
        EXPECT_EQ(areas_asked, 0);
        EXPECT_EQ(journal_, "notice The screen can't be recorded: This system doesn't let programs record its screen. "
                            "Screenshots still work.\nrefresh\n");
        EXPECT_TRUE(requests_.empty());
        EXPECT_FALSE(core_->capturing.load());
        EXPECT_FALSE(is_recording(*core_));
    }
}

// Collects what finish_recording does: the steps in order as text, and apart from that the last
// notice's action and the thumbnail with its display time.
struct FinishJournal {
    std::string text;
    std::optional<FinishedCapture> thumbnail;
    std::uint32_t seconds = 0;
    NoticeAction action;
};

// The steps keep a reference to the journal, which must outlive them. copy_works and
// frame_readable choose the answers of the copy step and the first-frame step.
FinishSteps finish_steps(FinishJournal& j, RecordingPrefs prefs, bool copy_works, bool frame_readable) {
    FinishSteps s;
    s.refresh_tray = [&j] { j.text += "refresh\n"; };
    s.notice = [&j](std::string_view title, std::string_view text, NoticeAction action) {
        j.text += std::string(title) + ": " + std::string(text) + "\n";
        j.action = std::move(action);
    };
    s.prefs = [prefs] {
        Prefs p;
        p.recording = prefs;
        return p;
    };
    // Written down even when the copy is to fail, so the journal shows the attempt and the notice
    // shows how it went.
    s.copy_file = [&j, copy_works](const fs::path&) { j.text += "copy\n"; return copy_works; };
    s.reveal = [&j](const fs::path&) { j.text += "reveal\n"; };
    s.first_frame = [frame_readable](const fs::path&) -> std::optional<Picture> {
        if (!frame_readable) return std::nullopt;
        Picture p;
        p.width = 2;
        p.height = 2;
        // 2 × 2 pixels of 4 bytes. The width of 2 tells this picture from a placeholder.
        p.rgba.assign(16, 200);
        return p;
    };
    s.thumbnail = [&j](FinishedCapture capture, std::uint32_t seconds) {
        j.thumbnail = std::move(capture);
        j.seconds = seconds;
    };
    return s;
}

TEST(FinishRecording, FailureNotice) {
    FinishJournal j;
    // Copying and the first frame would both work here, so their absence from the journal shows
    // that a failed recording skips those steps.
    finish_recording(finish_steps(j, {}, true, true), {}, err(std::string("The video couldn't be written (x).")));
    EXPECT_EQ(j.text, "refresh\nThe recording failed: The video couldn't be written (x).\n");
}

TEST(FinishRecording, NoticeNamesTheFolderUsed) {
    FinishJournal j;
    RecordingPrefs prefs;
    // No display time means no thumbnail, and the saved notice is shown in its place.
    prefs.thumbnail = 0;
    prefs.reveal = true;
    const fs::path file = fs::path("D") / "Clips" / "Screen Recording 2026-12-10 090503.mp4";
    finish_recording(finish_steps(j, prefs, false, true), {}, recording::Outcome{file, 3, milliseconds(2500)});
    // The copy was tried and failed, so the text says only "Saved to Clips" without "Copied", and
    // the duration of 2,500 ms is cut to 2 s. Copying is on without being set here; the next test
    // has to turn it off.
    EXPECT_EQ(j.text, "refresh\ncopy\nreveal\nScreen recording saved: 2 s \u00b7 Saved to Clips. Click to show it.\n");
    EXPECT_EQ(j.action, NoticeAction(notice_action::ShowFile{file}));
    EXPECT_FALSE(j.thumbnail);
}

TEST(FinishRecording, ThumbnailOfTheFirstFrameOrThePlaceholder) {
    for (const bool readable : {true, false}) {
        FinishJournal j;
        RecordingPrefs prefs;
        // Isn't used as stored: the thumbnail below is asked for with 15 seconds.
        prefs.thumbnail = 20;
        prefs.copy = false;
        finish_recording(finish_steps(j, prefs, true, readable), {0, 0, 300, 200},
                         recording::Outcome{"a.mp4", 3, milliseconds(2500)});
        // With a thumbnail shown there is no saved notice as well, whether or not the first frame
        // could be read.
        EXPECT_EQ(j.text, "refresh\n");
        ASSERT_TRUE(j.thumbnail);
        EXPECT_EQ(j.seconds, 15u);
        EXPECT_TRUE(j.thumbnail->is_video);
        EXPECT_EQ(j.thumbnail->path, fs::path("a.mp4"));
        // The placeholder takes the size of the recorded area, and 300 × 200 lies within its
        // limits, so the width stays 300.
        EXPECT_EQ(j.thumbnail->picture.width, readable ? 2u : 300u);
    }
}

// The recorder removes only files it made itself: a file already under the wanted name stays.
TEST(RecorderFiles, ClaimTakesTheNextNameAndLeavesOthersAlone) {
    const testing::ScratchDir scratch("recfiles");
    const fs::path& dir = scratch.path();
    const fs::path wanted = dir / "Screen Recording 2026-12-10 090503.mp4";
    { std::FILE* f = std::fopen(wanted.string().c_str(), "wb"); ASSERT_NE(f, nullptr); std::fputs("theirs", f); std::fclose(f); }
    // The claim creates the file at once, as the check for its existence shows, so the name is
    // taken before any video is written.
    auto claimed = recording::claim_recording_file(wanted);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed.value(), dir / "Screen Recording 2026-12-10 090503 (2).mp4");
    EXPECT_TRUE(fs::exists(claimed.value()));
    // With false the file stays, with true it is deleted. The recorder passes on whether the file
    // is its own to remove.
    recording::discard_recording_file(wanted, false);
    recording::discard_recording_file(claimed.value(), true);
    // Six bytes are the length of "theirs": the file wasn't just left in place, its content wasn't
    // cut or overwritten either.
    EXPECT_EQ(fs::file_size(wanted), 6u);
    EXPECT_FALSE(fs::exists(claimed.value()));
}

}  // namespace
}  // namespace tavrin::recording
