// The engine's own "history.copy" writes, made while the poll thread and other pollers run,
// must never come back as copies; foreign copies in between must still be recorded.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_test_support.hpp"
#include "history/item.hpp"

namespace tavrin::testing {
namespace {

using std::chrono::milliseconds;

std::size_t count_with(const std::vector<std::string>& events, std::string_view part) {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.find(part) != e.npos; }));
}

bool wait_until_listed(TestEngine& t, const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> ids = t.ids();
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

struct RaceCase {
    const char* name;
    FixtureWriteTiming timing;
};

TEST(OwnWriteRace, CopiesWhilePollingAreNeverRecordedAsCopies) {
    const std::vector<RaceCase> cases = {
        // The writer learns its count a little after the change is visible and the waiter is woken.
        {"windows-like, late answer", {FixtureWriteTiming::Mode::WindowsLike, std::chrono::microseconds(300)}},
        {"windows-like, prompt answer", {FixtureWriteTiming::Mode::WindowsLike, std::chrono::microseconds(0)}},
        {"immediate", {FixtureWriteTiming::Mode::Immediate, std::chrono::microseconds(0)}},
    };
    constexpr int own_texts = 6;
    constexpr int copies = 300;
    constexpr int foreign_every = 50;

    for (const RaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("race");
        TestEngine t(dir, 50);
        std::vector<std::string> ids;
        for (int i = 0; i < own_texts; ++i) {
            const std::string text = "own " + std::to_string(i);
            t.copy_text(text);
            ids.push_back(content_id(ItemKind::Text, text));
        }
        t.ok("history.pin", "{\"id\":\"" + ids[0] + "\",\"pinned\":true}");
        // Without the engine's mark on its writes: the change count alone must keep them out.
        FixtureWriteTiming timing = c.timing;
        timing.keeps_engine_mark = false;
        t.fixture().set_write_timing(timing);
        t.events.take();

        ASSERT_EQ(t.request("watch.start"), "{\"ok\":{}}");
        std::atomic<bool> stop{false};
        std::thread poller([&] {
            while (!stop.load()) t.request("watch.poll");
        });

        int foreign = 0;
        for (int i = 0; i < copies; ++i) {
            ASSERT_EQ(t.request("history.copy", "{\"id\":\"" + ids[static_cast<std::size_t>(i % own_texts)] + "\"}"),
                      "{\"ok\":{}}");
            if (i % foreign_every == foreign_every - 1) {
                const std::string text = "foreign " + std::to_string(foreign++);
                t.ok("fixture.copy", "{\"text\":" + json_quoted(text) + "}");
                ASSERT_TRUE(wait_until_listed(t, content_id(ItemKind::Text, text))) << text;
            }
        }
        // Give the pollers time to look at the last write.
        std::this_thread::sleep_for(milliseconds(150));
        stop = true;
        poller.join();
        t.engine->stop_watching();

        const std::vector<std::string> events = t.events.take();
        EXPECT_EQ(count_with(events, "\"reason\":\"pasted\""), static_cast<std::size_t>(copies));
        EXPECT_EQ(count_with(events, "\"reason\":\"copied\""), static_cast<std::size_t>(foreign))
            << "only the foreign copies are copies";
        EXPECT_EQ(count_with(events, "\"type\":\"skipped\""), 0u);

        const json::Value list = t.ok("history.list");
        ASSERT_EQ(list.find("count")->as_u64(), static_cast<std::uint64_t>(own_texts + foreign));
        for (const json::Value& item : list.find("items")->as_array())
            EXPECT_EQ(item.find("times")->as_u64(), 1u) << item.find("id")->as_string();
    }
}

TEST(OwnWriteRace, AWriteRightAfterAForeignCopyIsNotReadForIt) {
    // A foreign change followed at once by the engine's write: the foreign text may be lost to the
    // overwrite, but a poll step that saw the foreign change must not read the engine's content for it.
    const std::vector<RaceCase> cases = {
        {"windows-like", {FixtureWriteTiming::Mode::WindowsLike, std::chrono::microseconds(50)}},
        {"immediate", {FixtureWriteTiming::Mode::Immediate, std::chrono::microseconds(0)}},
    };
    constexpr int rounds = 600;
    for (const RaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("race-foreign");
        TestEngine t(dir, 50);
        // Many items: the last-copied own text is the likeliest to be misread, so rotate widely.
        t.ok("settings.set", R"({"settings":{"max_items":1000}})");
        std::vector<std::string> own_ids;
        for (int i = 0; i < 20; ++i) {
            const std::string text = "own " + std::to_string(i);
            t.copy_text(text);
            own_ids.push_back(content_id(ItemKind::Text, text));
        }
        // Without the engine's mark on its writes: the change count alone must keep them out.
        FixtureWriteTiming timing = c.timing;
        timing.keeps_engine_mark = false;
        t.fixture().set_write_timing(timing);
        t.events.take();

        ASSERT_EQ(t.request("watch.start"), "{\"ok\":{}}");
        std::atomic<bool> stop{false};
        std::vector<std::thread> pollers;
        for (int p = 0; p < 2; ++p)
            pollers.emplace_back([&] {
                while (!stop.load()) t.request("watch.poll");
            });
        for (int i = 0; i < rounds; ++i) {
            t.ok("fixture.copy", "{\"text\":" + json_quoted("foreign " + std::to_string(i)) + "}");
            ASSERT_EQ(t.request("history.copy", "{\"id\":\"" + own_ids[static_cast<std::size_t>(i) % own_ids.size()] +
                                                    "\"}"),
                      "{\"ok\":{}}");
        }
        std::this_thread::sleep_for(milliseconds(150));
        stop = true;
        for (std::thread& p : pollers) p.join();
        t.engine->stop_watching();

        const std::vector<std::string> events = t.events.take();
        const json::Value list = t.ok("history.list");
        std::size_t foreign_items = 0;
        for (const json::Value& item : list.find("items")->as_array()) {
            EXPECT_EQ(item.find("times")->as_u64(), 1u) << item.find("id")->as_string();
            if (std::find(own_ids.begin(), own_ids.end(), item.find("id")->as_string()) == own_ids.end())
                ++foreign_items;
        }
        EXPECT_EQ(count_with(events, "\"reason\":\"copied\""), foreign_items);
    }
}

}  // namespace
}  // namespace tavrin::testing
