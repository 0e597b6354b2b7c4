// The Preview's Delete as a plan: whether the name is looked at first, what is asked, in which order
// the file is let go, recycled or deleted for good, and what the Preview does after.
#include "gui/preview/preview_delete.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin::gui::preview {
namespace {

using Kind = RecycleAnswer::Kind;

TEST(PreviewDelete, NothingIsDeletedForGoodWithoutItsOwnYes) {
    struct Case {
        const char* name;
        bool is_video;
        std::optional<std::string> left;  // what the look at the name says
        std::vector<bool> answers;        // to the questions, in order
        RecycleAnswer recycled;
        bool deleted_for_good;
        std::vector<std::string> steps;
        DeleteOutcome outcome;
    };
    const std::string ask_recording = "ask: Delete this recording? | \u201CClip.mp4\u201D goes to the Recycle Bin.";
    const std::string ask_for_good =
        "ask: Delete this recording? | \u201CClip.mp4\u201D can\u2019t go to the Recycle Bin and will be deleted for good.";
    const std::string left = "Clip.mp4 is a link or a file with another name too: nothing is deleted.";
    const std::vector<Case> cases{
        {"cancelled", true, std::nullopt, {false}, {Kind::Recycled, ""}, true, {"look", ask_recording}, {}},
        {"a screenshot is recycled", false, std::nullopt, {true}, {Kind::Recycled, ""}, true,
         {"look", "ask: Delete this screenshot? | \u201CClip.mp4\u201D goes to the Recycle Bin.", "let go", "recycle"},
         {true, std::nullopt}},
        {"a recording is recycled", true, std::nullopt, {true}, {Kind::Recycled, ""}, true,
         {"look", ask_recording, "let go", "recycle"}, {true, std::nullopt}},
        {"the Recycle Bin refuses", true, std::nullopt, {true},
         {Kind::Failed, "Clip.mp4 couldn't be deleted: Access is denied."}, true,
         {"look", ask_recording, "let go", "recycle"}, {false, "Clip.mp4 couldn't be deleted: Access is denied."}},
        {"the system's own question was answered no", true, std::nullopt, {true}, {Kind::Kept, ""}, true,
         {"look", ask_recording, "let go", "recycle"}, {}},
        {"too big for the Recycle Bin, and kept", true, std::nullopt, {true, false}, {Kind::NotRecyclable, ""}, true,
         {"look", ask_recording, "let go", "recycle", ask_for_good}, {}},
        {"too big for the Recycle Bin, and deleted for good", true, std::nullopt, {true, true},
         {Kind::NotRecyclable, ""}, true, {"look", ask_recording, "let go", "recycle", ask_for_good, "delete for good"},
         {true, std::nullopt}},
        {"deleting for good fails", true, std::nullopt, {true, true}, {Kind::NotRecyclable, ""}, false,
         {"look", ask_recording, "let go", "recycle", ask_for_good, "delete for good"},
         {false, "Clip.mp4 couldn't be deleted: it is in use."}},
        // A link or another name at the capture's: told at once, nothing asked, let go or deleted.
        {"a link is left unasked", true, left, {true, true}, {Kind::Recycled, ""}, true, {"look"}, {false, left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> steps;
        std::size_t asked = 0;
        DeleteSteps s;
        s.left_as_is = [&] {
            steps.push_back("look");
            return c.left;
        };
        s.confirm = [&](const std::string& instruction, const std::string& content) {
            steps.push_back("ask: " + instruction + " | " + content);
            return asked < c.answers.size() && c.answers[asked++];
        };
        s.let_go = [&] { steps.push_back("let go"); };
        s.recycle = [&] {
            steps.push_back("recycle");
            return c.recycled;
        };
        s.delete_for_good = [&]() -> Status<std::string> {
            steps.push_back("delete for good");
            if (!c.deleted_for_good) return err(std::string("Clip.mp4 couldn't be deleted: it is in use."));
            return ok_unit;
        };
        const DeleteOutcome outcome = run_delete(s, c.is_video, std::filesystem::path("D:/Clips") / "Clip.mp4");
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(outcome.close, c.outcome.close);
        EXPECT_EQ(outcome.failure.value_or("(none)"), c.outcome.failure.value_or("(none)"));
    }
}

}  // namespace
}  // namespace tavrin::gui::preview
