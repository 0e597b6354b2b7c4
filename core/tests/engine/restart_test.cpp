// The first look at the clipboard after a start: what the engine put there itself and what the
// user removed from the history are not recorded again; anything else is, as at every start.
#include <gtest/gtest.h>

#include "engine_test_support.hpp"

namespace tavrin::testing {
namespace {

// Runs of the engine one after the other on one data folder and one clipboard, as the program's
// starts in one Windows session.
class Runs {
public:
    explicit Runs(const char* name) : dir_(name) {}

    // Ends the running engine, if any, and opens the next.
    void start(std::shared_ptr<FixturePasteboard> on = nullptr) {
        engine_.reset();
        if (on) board = std::move(on);
        events.take();
        engine_ = engine_with_pasteboard(dir_, board, events.callback());
    }

    std::string request(std::string_view method, std::string_view params = "") {
        return handle_request(*engine_, method, params);
    }
    std::string poll() { return request("watch.poll"); }
    // Whether a request was answered with "ok".
    bool ok(std::string_view method, std::string_view params = "") {
        return request(method, params).starts_with("{\"ok\":");
    }
    bool pin(std::string_view text) { return ok("history.pin", "{\"id\":\"" + text_id(text) + "\",\"pinned\":true}"); }
    void copy(std::vector<PasteboardEntry> entries, std::string app = "") {
        board->fixture_set_contents(std::move(entries), std::move(app));
        ASSERT_EQ(poll(), R"({"ok":{"added":true}})");
    }
    std::uint64_t count() {
        const json::Value reply = json::parse(request("history.list")).value();
        return reply.find("ok")->find("count")->as_u64();
    }
    // The item's view as "history.get" gives it.
    json::Value item(std::string_view text) {
        const std::string reply = request("history.get", "{\"id\":\"" + text_id(text) + "\"}");
        const json::Value parsed = json::parse(reply).value();
        const json::Value* ok = parsed.find("ok");
        EXPECT_NE(ok, nullptr) << reply;
        return ok != nullptr ? *ok->find("item") : json::Value();
    }

    std::shared_ptr<FixturePasteboard> board = std::make_shared<FixturePasteboard>();
    EventLog events;

private:
    ScratchDir dir_;
    std::unique_ptr<Engine> engine_;
};

std::string id_of(std::string_view text) { return "\"id\":\"" + text_id(text) + "\""; }

const std::vector<PasteboardEntry> rich_letter = {{"public.utf8-plain-text", "Best regards, Ada"},
                                                  {"public.rtf", "{\\rtf1 Best regards, \\b Ada}"},
                                                  {"public.html", "<p>Best regards, <b>Ada</b></p>"}};

TEST(FirstLookAfterAStart, WhatTheEnginePutOnTheClipboardIsNoCopyAtTheNextStart) {
    struct Case {
        const char* name;
        bool keep_all;
        bool pin;
        bool plain;
    };
    const Case cases[] = {
        {"pasted as plain text, history kept", true, false, true},
        {"pasted as plain text, pinned", false, true, true},
        {"pasted with its formatting, pinned", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runs runs("restart-own");
        runs.start();
        if (c.keep_all) {
            ASSERT_TRUE(runs.ok("settings.set", R"({"settings":{"keep_all":true}})"));
        }
        runs.copy(rich_letter, "Writer");
        if (c.pin) {
            ASSERT_TRUE(runs.pin("Best regards, Ada"));
        }
        ASSERT_EQ(runs.request("history.copy", "{" + id_of("Best regards, Ada") + ",\"plain\":" +
                                                   (c.plain ? "true" : "false") + "}"),
                  "{\"ok\":{}}");

        runs.start();
        EXPECT_EQ(runs.poll(), R"({"ok":{"added":false}})");
        EXPECT_EQ(runs.events.take(), std::vector<std::string>{});
        const json::Value item = runs.item("Best regards, Ada");
        EXPECT_TRUE(item.find("rich")->as_bool()) << "the formatting is kept";
        EXPECT_EQ(item.find("source")->as_string(), "Writer");
        EXPECT_EQ(item.find("times")->as_u64(), 1u);

        // A copy of it by another program is one.
        runs.copy(rich_letter, "Mail");
        EXPECT_EQ(runs.item("Best regards, Ada").find("times")->as_u64(), 2u);
    }
}

TEST(OwnMark, AnotherProgramsMarkHidesNothing) {
    Runs runs("own-mark-forged");
    runs.start();
    const std::string type = "com.tavrin.clip-engine.item";
    // One byte of the mark's type beside a copy, and the mark of one item beside another content.
    runs.copy({{"public.utf8-plain-text", "hidden?"}, {type, "x"}}, "Spy");
    runs.copy({{"public.utf8-plain-text", "mine"}}, "Editor");
    ASSERT_EQ(runs.request("history.copy", "{" + id_of("mine") + "}"), "{\"ok\":{}}");
    const std::string mark = runs.board->fixture_contents().back().data;
    runs.copy({{"public.utf8-plain-text", "hidden too?"}, {type, mark}}, "Spy");
    EXPECT_EQ(runs.count(), 3u);

    // The same item put there by an engine on another data folder is a copy to this one.
    Runs other("own-mark-other-folder");
    other.start(runs.board);
    EXPECT_EQ(other.poll(), R"({"ok":{"added":true}})");
}

TEST(FirstLookAfterAStart, ARemovedItemStaysOutWhileTheClipboardHoldsIt) {
    struct Case {
        const char* name;
        bool pin;
        const char* removal;
        std::string params;
    };
    const Case cases[] = {
        {"deleted", false, "history.delete", "{" + id_of("token 7f3a") + "}"},
        {"deleted while pinned", true, "history.delete", "{" + id_of("token 7f3a") + "}"},
        {"cleared", false, "history.clear", ""},
        {"cleared with the pinned items", true, "history.clear", R"({"keep_pinned":false})"},
        {"cleared as listed", false, "history.clear", "{\"ids\":[\"" + text_id("token 7f3a") + "\"]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runs runs("restart-removed");
        runs.start();
        runs.copy({{"public.utf8-plain-text", "older"}});
        runs.copy({{"public.utf8-plain-text", "token 7f3a"}}, "Vault");
        if (c.pin) {
            ASSERT_TRUE(runs.pin("token 7f3a"));
        }
        ASSERT_TRUE(runs.ok(c.removal, c.params));

        // Started again, twice: the token is not brought back.
        for (int start = 0; start < 2; ++start) {
            runs.start();
            EXPECT_EQ(runs.poll(), R"({"ok":{"added":false}})");
            EXPECT_EQ(runs.count(), 0u);
        }

        // Copied again, it is a copy.
        runs.copy({{"public.utf8-plain-text", "token 7f3a"}}, "Vault");
        EXPECT_EQ(runs.count(), 1u);
    }
}

TEST(FirstLookAfterAStart, OnlyTheRemovedContentOfThisSessionStaysOut) {
    {
        SCOPED_TRACE("another item removed");
        Runs runs("restart-other");
        runs.start();
        runs.copy({{"public.utf8-plain-text", "gone"}});
        runs.copy({{"public.utf8-plain-text", "still on the clipboard"}});
        ASSERT_EQ(runs.request("history.delete", "{" + id_of("gone") + "}"), "{\"ok\":{}}");
        runs.start();
        EXPECT_EQ(runs.poll(), R"({"ok":{"added":true}})");
    }
    {
        SCOPED_TRACE("removed, then something else copied");
        Runs runs("restart-later");
        runs.start();
        runs.copy({{"public.utf8-plain-text", "gone"}});
        ASSERT_EQ(runs.request("history.delete", "{" + id_of("gone") + "}"), "{\"ok\":{}}");
        runs.board->fixture_set_contents({{"public.utf8-plain-text", "later"}}, "");
        runs.start();
        EXPECT_EQ(runs.poll(), R"({"ok":{"added":true}})");
        EXPECT_EQ(runs.item("later").find("times")->as_u64(), 1u);
    }
    {
        SCOPED_TRACE("removed after the clipboard changed");
        Runs runs("restart-changed");
        runs.start();
        runs.copy({{"public.utf8-plain-text", "gone"}});
        runs.board->fixture_set_contents({{"public.utf8-plain-text", "newer"}}, "");
        ASSERT_EQ(runs.request("history.delete", "{" + id_of("gone") + "}"), "{\"ok\":{}}");
        runs.start();
        EXPECT_EQ(runs.poll(), R"({"ok":{"added":true}})");
        EXPECT_EQ(runs.count(), 1u);
    }
    {
        // The same change count of another session (the system started again) names other content.
        SCOPED_TRACE("another session");
        Runs runs("restart-session");
        runs.start();
        runs.copy({{"public.utf8-plain-text", "gone"}});
        ASSERT_EQ(runs.request("history.delete", "{" + id_of("gone") + "}"), "{\"ok\":{}}");
        auto next_session = std::make_shared<FixturePasteboard>();
        while (next_session->change_count() < runs.board->change_count())
            next_session->fixture_set_contents({{"public.utf8-plain-text", "after a new sign-in"}}, "");
        runs.start(next_session);
        EXPECT_EQ(runs.poll(), R"({"ok":{"added":true}})");
        EXPECT_EQ(runs.item("after a new sign-in").find("times")->as_u64(), 1u);
    }
}

}  // namespace
}  // namespace tavrin::testing
