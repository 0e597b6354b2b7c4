// The whole self-test as `--self-test` runs it: every check's name is the rule's own text, in the
// rules' order; nothing fails on this build; only the run's own folder goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "entry/selftest/selftest.hpp"
#include "selftest_fixture.hpp"

namespace tavrin {
namespace {

using testing::SelfTestRunTest;

// The groups and checks of the full self-test, in order, as the rules name them.
constexpr std::string_view kAllLines[] = {
    "-- Test data",
    "the test works in its own folder, not the real history",
    "-- List rules",
    "pins first in pin order, then newest first",
    "search ignores case and accents",
    "search needs every word",
    "images match 'image'",
    "empty search keeps all",
    "search ignores the source app",
    "title skips blank lines",
    "image title",
    "menu titles stop at 48 characters",
    "count labels",
    "-- Shortcuts",
    "default history shortcut reads Win+Alt+V",
    "modifier order is Win, Ctrl, Alt, Shift",
    "defaults are usable",
    "shift alone isn't usable",
    "a function key alone is usable",
    "named keys",
    "quick paste 1 is the 1 key",
    "quick paste needs Ctrl, Alt or Win",
    "quick paste stops at 9",
    "modifier keys aren't main keys",
    "shortcut round-trips",
    "Win+V is a Windows shortcut",
    "Win+V's note",
    "Win+Shift+S is the Snipping Tool",
    "Win+Alt+R is Game Bar recording",
    "Win+G is the Game Bar",
    "PrtScn is a Windows shortcut",
    "Alt+Tab is a Windows shortcut",
    "Win+3 is the taskbar's",
    "Ctrl+C is Copy in most apps",
    "Ctrl+V, Ctrl+X, Ctrl+Z are taken by apps",
    "the defaults are free of Windows' and apps' shortcuts",
    "the same shortcut on two actions",
    "a Windows shortcut wins over 'another app'",
    "RegisterHotKey refused it",
    "no warning for a free shortcut",
    "Ctrl+1 is Go to tab in most apps",
    "-- Preferences",
    "defaults: paste after choosing, at the pointer, updates on",
    "defaults: screenshots copied and saved as PNG with sound",
    "defaults: recordings of a dragged area, 1 min, 30 fps, full size, pointer, with sound, copied, not shown in Explorer",
    "a 1.0.0 file (no version) gets the computer's sound once",
    "sound turned off after 1.0.1 stays off",
    "defaults: a thumbnail for 15 s after screenshots and recordings",
    "thumbnails can be off; other times become 15 s",
    "the recording area is stored",
    "a removed shortcut stays removed",
    "missing fields take defaults",
    "unknown fields survive",
    "out-of-range recording values are brought back",
    "preferences round-trip through the file",
    "-- Window placement",
    "at the pointer",
    "kept inside the screen at the right and bottom",
    "centred",
    "a second monitor on the left",
    "-- List",
    "“now”, minutes, hours, days, weeks",
    "a picture says its size and where it came from",
    "text says its lines",
    "-- Tray and clipboard formats",
    "the recording icon is red with transparent corners",
    "the recording icon shows the seconds in white",
    "from 100 s on it shows minutes",
    "a file copy is CF_HDROP with a wide, double-NUL path",
    "and asks for a copy, not a move",
    "the engine leaves the recording's file copy out of the history",
    "-- Windows",
    "the shutter sound is a WAV",
    "the login command quotes the path",
    "Pictures\\Screenshots is known",
    "Videos\\Screen Recordings",
    "an empty folder setting means the default",
    "a test data folder has its own lock",
    "-- Screenshots",
    "files are named like Windows names them",
    "an existing name gets a number",
    "PNG keeps every pixel",
    "JPEG writes a JPEG of the same size",
    "a screenshot is saved as .jpg",
    "a click selects nothing, a drag its area",
    "-- Recording maths",
    "sizes are made even",
    "half size halves",
    "areas larger than H.264 takes are halved",
    "bit rates stay between 2 and 40 Mbit/s",
    "white is Y 235, U V 128",
    "red is Y 82, U 90, V 240 (BT.601 limited, small videos)",
    "red is Y 63, U 102, V 240 in HD (BT.709 limited)",
    "half size averages 2 × 2 pixels (black and white make grey)",
    "sound at other rates is resampled",
    "-- Thumbnail",
    "a wide picture is scaled into 240 × 150",
    "its corners are clear and its middle is the picture",
    "the close button sits in the top-right corner of the picture",
    "at 200 % it is twice the size; a video shows a play sign",
    "a small picture isn't blown up",
    "it goes to the work area's bottom right",
    "kept screenshots older than a day are removed",
    "-- Preview",
    "a screenshot opens at 100 % with room for the bar",
    "a big one is at most 70 % of the screen",
    "a tiny one still gets a usable window",
    "at 200 % the smallest window is twice as large",
    "a recording gets room for its controls",
    "never larger than the screen",
    "the picture is fitted, never enlarged",
    "100 % at 150 % scaling is a pixel for a pixel",
    "times read 0:07 and 1:05",
    "Save As starts in the capture's folder",
    "Save As copies the file",
    "saved as .jpg it becomes a JPEG",
    "saving over itself leaves it alone",
    "a JPEG goes to the clipboard as a PNG",
    "-- Windows clipboard formats",
    "text with RTF and HTML rides along",
    "a picture is a PNG",
    "a DIB-only picture is a PNG too",
    "copied files are files (left out)",
    "“ExcludeClipboardContentFromMonitorProcessing” marks a password",
    "“Clipboard Viewer Ignore” marks a password",
    "CanIncludeInClipboardHistory = 0 marks a password",
    "CanIncludeInClipboardHistory = 1 doesn't",
    "-- Engine on the fixture clipboard",
    "the engine starts on the fixture",
    "it is the fixture engine in the test folder",
    "a copied text is added",
    "newest first, with its source and formatting",
    "changes are announced",
    "copying it again moves it to the top, not twice",
    "copied files are left out",
    "a password is kept while “Skip passwords” is off",
    "with “Skip passwords” on, a password is left out",
    "deleting an item removes it",
    "a copied picture is kept as an image with its size and a thumbnail",
    "choosing an item copies it with its formatting",
    "plain-text paste drops the formatting",
    "its own copy isn't recorded twice",
    "the chosen item moved to the top",
    "a pinned item goes first",
    "“Items to remember” trims the oldest, pinned items don't count",
    "the limit has a floor of 5",
    "after a restart only pinned items are back (“Keep after restart” off)",
    "with it on, everything is back",
    "Clear History keeps pinned items",
    "-- Updates",
    "manifest decodes (unknown fields ignored)",
    "manifest build must be a number",
    "manifest without signature is refused",
    "feed url",
    "semantic version order",
    "malformed versions are rejected",
    "a higher version and build is offered",
    "its url is resolved against the site",
    "a lower version is not offered",
    "the same version with a higher build is not offered",
    "a higher version with a lower build is not offered",
    "a release for another app is refused",
    "a release without x64 is refused (an arm64-only one)",
    "only site-relative zip urls (other hosts refused)",
    "a release for a newer Windows is refused",
    "the embedded release key is a valid Ed25519 key",
    "a signed download verifies",
    "the release key doesn’t accept the test signature",
    "a changed download is refused (SHA-256)",
    "a changed download with a matching SHA-256 is refused (signature)",
    "a short download is refused (size)",
    "the exe comes out of the zip unchanged",
    "a zip with another file name or more files is refused",
    "this exe’s version resource reads back",
    "the exe check takes the announced version",
    "the exe check refuses another build",
    "the User-Agent names the app and Windows",
};


// Copies the views into strings so that the list has the same type as the names gathered from the
// output: the two can then be compared as whole vectors, and a name can be joined with a space in
// the search below.
std::vector<std::string> expected_lines() { return std::vector<std::string>(std::begin(kAllLines), std::end(kAllLines)); }

// Guards the table itself, without running any check. A line lost or doubled while editing shows
// up here as a wrong count, apart from any mismatch with what the program prints.
TEST(SelfTestNames, TheListHoldsTheRulesCounts) {
    // 15 headers and 162 checks, 177 entries in all. The header "Tray and clipboard formats", for
    // example, adds 1 to the first number and its six rules add 6 to the second. A new check needs
    // its line in the table at the right place and the second number raised.
    EXPECT_EQ(std::size(kAllLines), 15u + 162u);
}

// The test binary has no version resource, unlike the program: the two rules that read the running
// program's own version fail here and pass in the program (the end-to-end script runs that).
constexpr std::string_view kNeedsTheProgramsVersion[] = {
    "this exe\u2019s version resource reads back",
    "the exe check takes the announced version",
};

// Runs everything once, then turns the printed lines back into bare names: headers stay whole,
// passed checks lose their mark, failed ones lose their mark and their detail. What is left must
// equal the table, so a check that is missing, doubled, renamed or out of order fails the test
// even if it passed.
TEST_F(SelfTestRunTest, EveryCheckOfThisBuildRunsUnderItsRulesName) {
    // Must come before the run: it puts a file beside the SelfTest folder, which the last line
    // then looks for to show that the clean-up stays within its own folder.
    std::filesystem::create_directories(cache_ / "Updates");
    std::ofstream(cache_ / "Updates" / "installed.json") << "{}";

    // False is the right answer here, because the two rules that need the program's version fail
    // in this binary. Which ones failed is checked further down, so that another failure can't
    // hide behind this result.
    EXPECT_FALSE(run_self_test(collect()));

    const std::vector<std::string> expected = expected_lines();
    std::vector<std::string> names;
    std::vector<std::string> failed;
    auto printed = lines();
    ASSERT_FALSE(printed.empty());
    // A copy, not a reference, since the next statement removes that element. The summary has to
    // leave the list, or the loop would report it as a line of no known kind.
    const std::string summary = printed.back();
    printed.pop_back();
    for (const std::string& line : printed) {
        if (line.starts_with("-- ")) {
            names.push_back(line);
        } else if (line.starts_with("ok    ")) {
            // The mark is 6 characters wide, "ok" with four spaces or "FAIL" with two, so both
            // branches cut at 6: "ok    named keys" becomes "named keys". A passed check prints no
            // detail, so the rest is exactly its name.
            names.push_back(line.substr(6));
        } else if (line.starts_with("FAIL  ")) {
            // The text ends where the detail begins: find which rule's text it is.
            const std::string rest = line.substr(6);
            // The space after the name is printed even when the detail is empty, so it can be
            // relied on, and it stops a name from matching in the middle of a longer word. The
            // first match in table order wins, so no check's name may be another's name followed
            // by a space and more text.
            const auto rule = std::find_if(expected.begin(), expected.end(), [&](const std::string& name) {
                return rest.starts_with(name + " ");
            });
            // Has to be an ASSERT: it leaves the test at once, before the end iterator would be
            // dereferenced below.
            ASSERT_NE(rule, expected.end()) << line;
            names.push_back(*rule);
            failed.push_back(*rule);
        } else {
            // Records the failure and goes on, so that the comparisons below still run and show
            // the rest.
            ADD_FAILURE() << "a line of no known kind: " << line;
        }
    }
    // Compares order as well as content. Headers are in both lists, so a check printed under the
    // wrong group is found too.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(failed, std::vector<std::string>(std::begin(kNeedsTheProgramsVersion), std::end(kNeedsTheProgramsVersion)));
    // The names include the headers, which are not checks, so they are taken off: 177 names less
    // 15 headers leave 162. The cast is there because count_if returns a signed number.
    const std::size_t checks = names.size() - static_cast<std::size_t>(std::count_if(
                                                  names.begin(), names.end(),
                                                  [](const std::string& n) { return n.starts_with("-- "); }));
    // With 162 checks and 2 failures the line reads "Self-test: 160 passed, 2 failed". The numbers
    // come from the parsed lines, so this compares the run's own tally with what it really
    // printed.
    EXPECT_EQ(summary, "Self-test: " + std::to_string(checks - failed.size()) + " passed, " +
                           std::to_string(failed.size()) + " failed");
    // The whole folder can go because nothing but the run's own folders was put in it.
    EXPECT_FALSE(std::filesystem::exists(cache_ / "SelfTest"));
    EXPECT_TRUE(std::filesystem::exists(cache_ / "Updates" / "installed.json")) << "the updater's folder is left alone";
}

}  // namespace
}  // namespace tavrin
