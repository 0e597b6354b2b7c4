// The after-update note of installed.json.
#include <gtest/gtest.h>

#include "platform/version/version.hpp"
#include "state/shared/installed_note.hpp"

namespace tavrin {
namespace {

struct NoteCase {
    const char* name;
    const char* text;
    std::optional<InstalledNote> note;
};

class InstalledNoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(InstalledNoteTest, Reads) {
    const NoteCase& c = GetParam();
    EXPECT_EQ(installed_note_from_text(c.text, kVersion), c.note) << c.text;
}

using Notes = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, InstalledNoteTest,
    ::testing::Values(
        NoteCase{"mixed_notes", R"({"from":"1.0.1","to":"1.0.2","build":"202612100745","notes":["A",5,"B"]})",
                 InstalledNote{"1.0.2", Notes{"A", "B"}}},
        NoteCase{"notes_string", R"({"to":"1.0.2","notes":"A"})", InstalledNote{"1.0.2", {}}},
        NoteCase{"notes_missing", R"({"to":"1.0.2"})", InstalledNote{"1.0.2", {}}},
        NoteCase{"notes_null", R"({"to":"1.0.2","notes":null})", InstalledNote{"1.0.2", {}}},
        // What the installer writes is the bare version, never the text with the build number.
        NoteCase{"version_text_is_not_the_version", R"x({"to":"1.0.2 (202612100745)","notes":["A"]})x", std::nullopt},
        NoteCase{"other_version", R"({"to":"1.0.3","notes":["A"]})", std::nullopt},
        NoteCase{"to_number", R"({"to":102,"notes":["A"]})", std::nullopt},
        NoteCase{"to_missing", R"({"notes":["A"]})", std::nullopt},
        NoteCase{"not_json", R"({"to":"1.0.2",)", std::nullopt},
        NoteCase{"array", R"([{"to":"1.0.2"}])", std::nullopt},
        NoteCase{"empty", "", std::nullopt},
        NoteCase{"repeated_to_keeps_last", R"({"to":"0.9","to":"1.0.2"})", InstalledNote{"1.0.2", {}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin
