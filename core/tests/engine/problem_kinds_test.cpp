// Each problem event names its kind, so that the application tells the user once per kind: a copy
// not saved, a change not saved, a file passed over at opening, the settings file that couldn't be
// used, a failed request (whose caller also has the error).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "base/env.hpp"
#include "engine_test_support.hpp"
#include "history/store.hpp"

namespace tavrin {
namespace {

using testing::ScratchDir;
using testing::TestEngine;
using testing::write_file;

// The kinds of the problem events among `events`, in order.
std::vector<std::string> kinds(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events) {
        Result<json::Value, json::Error> v = json::parse(e);
        if (!v) continue;
        const json::Value* type = v->find("type");
        if (type == nullptr || !type->is_string() || type->as_string() != "problem") continue;
        const json::Value* kind = v->find("kind");
        out.push_back(kind != nullptr && kind->is_string() ? kind->as_string() : "<none>");
    }
    return out;
}

// Where a save's temporary file should go, a folder stands: the write fails as on a locked folder.
void block_saves_of(const ScratchDir& dir, std::string_view file) {
    std::filesystem::create_directories(dir / (std::string(file) + ".tmp-" + std::to_string(current_process_id())) /
                                        "x");
}

TEST(ProblemKinds, DamagedFilesAtOpeningAreOpen) {
    ScratchDir dir;
    write_file(dir / "settings.json", R"({"keep_all": true})");
    write_file(dir / "history.json", "{\"version\": 1, \"items\": [");
    write_file(dir / "pinned.json", "not json");
    TestEngine engine(dir);
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"open", "open"}));
}

// The key of the engine's mark is one of its files too: a damaged one is kept aside and told, and
// how it is damaged goes to the log.
TEST(ProblemKinds, ADamagedMarkKeyIsOpenAndLogged) {
    ScratchDir dir;
    write_file(dir / "mark.key", "not a key");
    TestEngine engine(dir);
    const std::vector<std::string> events = engine.events.take();
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"open"}));
    const auto told = [&](std::string_view type, std::string_view text) {
        return std::any_of(events.begin(), events.end(), [&](const std::string& e) {
            return e.find(fmt::format("\"type\":\"{}\"", type)) != std::string::npos && e.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(told("problem", "mark.key was damaged and is kept as mark.damaged.key")) << ::testing::PrintToString(events);
    EXPECT_TRUE(told("log", "is damaged: it doesn't hold 64 hexadecimal digits")) << ::testing::PrintToString(events);
    EXPECT_EQ(testing::read_file(dir / "mark.damaged.key"), "not a key");
}

// A settings file that can't be used has a kind of its own, told first: the history stands still
// until the user says so.
TEST(ProblemKinds, ADamagedSettingsFileIsSettingsAndComesFirst) {
    ScratchDir dir;
    write_file(dir / "settings.json", R"({"keep_all": tru)");
    write_file(dir / "history.json", "{\"version\": 1, \"items\": [");
    TestEngine engine(dir);
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"settings", "open"}));
}

// So is what a later try finds of a settings file the opening couldn't read.
TEST(ProblemKinds, ASettingsFileReadAgainIsSettings) {
    ScratchDir dir;
    testing::UnreadableFile unreadable(dir / "settings.json");
    ASSERT_TRUE(unreadable.ready());
    TestEngine engine(dir);
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"settings"}));
    unreadable.release();
    write_file(dir / "settings.json", R"({"keep_all": true})");
    {
        // Due at once rather than after the interval.
        std::lock_guard lock(engine.engine->shared().history_mutex);
        engine.engine->shared().next_file_retry = {};
    }
    engine.request("watch.poll");
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"settings"}));
}

TEST(ProblemKinds, ACopyThatWasNotSavedIsSave) {
    ScratchDir dir;
    TestEngine engine(dir);
    engine.ok("settings.set", R"({"settings":{"keep_all":true}})");
    engine.saved();
    block_saves_of(dir, "history");
    engine.events.take();
    engine.copy_text("kept in memory only");
    engine.saved();
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"save"}));
}

TEST(ProblemKinds, AFailedRequestIsRequestAndAChangeNotSavedIsChange) {
    ScratchDir dir;
    TestEngine engine(dir);
    engine.copy_text("a");
    const std::string id = engine.ids().at(0);
    engine.saved();
    block_saves_of(dir, "settings");
    engine.events.take();
    engine.request("settings.set", R"({"settings":{"max_items":7}})");
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"request"}));
    // A pin is in force though its save failed: the caller is answered that it is done.
    block_saves_of(dir, "pinned");
    engine.request("history.pin", R"({"id":")" + id + R"(","pinned":true})");
    engine.saved();
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"change"}));
    // So is a settings change whose settings.json was written but whose history.json was not.
    std::filesystem::remove_all(dir / ("settings.tmp-" + std::to_string(current_process_id())));
    block_saves_of(dir, "history");
    engine.ok("settings.set", R"({"settings":{"keep_all":true}})");
    engine.saved();
    EXPECT_EQ(kinds(engine.events.take()), (std::vector<std::string>{"change"}));
}

}  // namespace
}  // namespace tavrin
