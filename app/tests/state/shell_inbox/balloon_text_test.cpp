// What a balloon shows of a text: all of it when it fits, else whole sentences from its start that
// fit with the pointer to the list's line, never more than the balloon holds.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {
namespace {

std::size_t units(std::string_view text) { return utf8_to_utf16(text).size(); }

TEST(BalloonText, FitsWhatABalloonHolds) {
    const std::string first = "The history records no copies until recording is resumed.";
    const std::string path(300, 'p');
    const std::string rest = std::string(kBalloonRest);
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
        bool cut;
    };
    const Case cases[] = {
        {"short", "It's in the notification area.", "It's in the notification area.", false},
        {"exactly the limit", std::string(kBalloonTextUnits, 'x'), std::string(kBalloonTextUnits, 'x'), false},
        {"whole sentences that fit", first + " It was kept in " + path + ". Until then nothing.", first + rest, true},
        {"two sentences fit", "One. Two. " + std::string(260, 'y'), "One. Two." + rest, true},
        {"a first sentence too long: cut between words",
         "Words " + std::string(120, 'a') + " " + std::string(200, 'b') + " end.",
         "Words " + std::string(120, 'a') + "\u2026" + rest, true},
        {"no space at all: cut between characters", std::string(400, 'z'),
         std::string(kBalloonTextUnits - units(rest) - 1, 'z') + "\u2026" + rest, true},
    };
    for (const Case& c : cases) {
        const BalloonText shown = balloon_text(c.text);
        EXPECT_EQ(shown.text, c.expected) << c.name;
        EXPECT_EQ(shown.cut, c.cut) << c.name;
        EXPECT_LE(units(shown.text), kBalloonTextUnits) << c.name;
    }
}

// A character outside the BMP is two units: a cut never splits it.
TEST(BalloonText, NeverSplitsACharacter) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "\U0001F600";
    const BalloonText shown = balloon_text(text);
    EXPECT_TRUE(shown.cut);
    EXPECT_LE(units(shown.text), kBalloonTextUnits);
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(shown.text)), shown.text);
    EXPECT_TRUE(shown.text.starts_with("\U0001F600")) << shown.text;
    EXPECT_TRUE(shown.text.ends_with("\u2026" + std::string(kBalloonRest)));
}

}  // namespace
}  // namespace tavrin
