// The preferences file: the exact text of a save, the round trip and the atomic write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "state/prefs/prefs.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"
#include "support/json_text.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

const char* const kDefaultFile = R"({
  "version": 1,
  "show_history": {
    "vk": 86,
    "mods": 9
  },
  "quick_paste": true,
  "quick_mods": 7,
  "paste_after": true,
  "placement": "pointer",
  "check_updates": true,
  "last_update_check": 0.0,
  "skipped_version": "",
  "login_set_up": false,
  "screenshot": {
    "shortcut": {
      "vk": 83,
      "mods": 9
    },
    "copy": true,
    "save": true,
    "folder": "",
    "format": "png",
    "sound": true,
    "thumbnail": 15
  },
  "recording": {
    "shortcut": {
      "vk": 67,
      "mods": 9
    },
    "area": "drag",
    "longest": 60,
    "fps": 30,
    "half": false,
    "pointer": true,
    "audio": true,
    "copy": true,
    "reveal": false,
    "folder": "",
    "thumbnail": 15
  }
})";

using testing::read_file;
using testing::write_file;

class PrefsFolder : public ::testing::Test {
protected:
    void TearDown() override {
        // A test takes the folder's permissions away; it goes all the same.
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::path file() const { return dir_ / "windows-settings.json"; }
    std::string app_log() const { return read_file(folders_.cache() / "Logs" / "app.log"); }
    testing::ScratchAppFolders folders_{"prefs"};
    const fs::path dir_ = folders_.data();
};

TEST(PrefsTextTest, DefaultsWriteTheGoldenFile) {
    const std::string text = prefs_to_text(Prefs{});
    EXPECT_EQ(text, kDefaultFile);
    EXPECT_EQ(text.size(), 728u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 42);  // 43 lines, none after the brace
    EXPECT_EQ(text.back(), '}');
}

TEST(PrefsTextTest, ValuesAndEscapes) {
    Prefs p;
    p.show_history.reset();
    p.placement = Placement::Center;
    p.last_update_check = 1765357503.25;
    p.skipped_version = "1.2 \"beta\"\\\t\x01/é";
    p.screenshot.format = PictureFormat::Jpeg;
    p.recording.area = RecordArea::Screen;
    p.recording.shortcut.reset();
    const std::string text = prefs_to_text(p);
    EXPECT_NE(text.find("  \"show_history\": null,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \"placement\": \"center\",\n"), std::string::npos);
    EXPECT_NE(text.find("  \"last_update_check\": 1765357503.25,\n"), std::string::npos);
    EXPECT_NE(text.find("  \"skipped_version\": \"1.2 \\\"beta\\\"\\\\\\t\\u0001/é\",\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    \"format\": \"jpeg\",\n"), std::string::npos);
    EXPECT_NE(text.find("    \"shortcut\": null,\n    \"area\": \"screen\",\n"), std::string::npos);
    EXPECT_EQ(prefs_from_json(text), p);
}

TEST(PrefsTextTest, ExtraKeysFollowInSortedOrderWithSortedMembers) {
    Prefs p = prefs_from_json(R"({"version":1,"zeta":[],"alpha":{"b":2,"a":{}},"Mid":1.5e300,"big":12})");
    ASSERT_EQ(unknown_members(p.extra).size(), 4u);
    const std::string text = prefs_to_text(p);
    const std::string tail = R"(
  },
  "Mid": 1.5e300,
  "alpha": {
    "a": {},
    "b": 2
  },
  "big": 12,
  "zeta": []
})";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_EQ(prefs_from_json(text), p);
}

// A non-finite time must never reach the file as null: the reader would reject the whole file. A
// time far outside any date is stored as never too.
TEST(PrefsTextTest, NonFiniteLastCheckIsStoredAsNever) {
    for (double t : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 9.3e18, -1e300}) {
        Prefs p;
        p.last_update_check = t;
        p.login_set_up = true;
        const std::string text = prefs_to_text(p);
        EXPECT_EQ(text.find("null"), std::string::npos) << text;
        EXPECT_NE(text.find("\"last_update_check\": 0.0,"), std::string::npos);
        auto back = parse_prefs(text);
        ASSERT_TRUE(back.ok()) << back.error().describe();
        EXPECT_TRUE(back->login_set_up);  // nothing else lost
        const json::Value value = preferences_to_value(p);
        const json::Value* v = value.find("last_update_check");
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->is_number());
    }
}

TEST(PrefsTextTest, DeclaredNamesInExtraAreNotWrittenTwice) {
    Prefs p;
    p.extra = unknown_keys({{"version", json::Value(7)}, {"other", json::Value(true)}});
    const std::string text = prefs_to_text(p);
    auto back = parse_prefs(text);
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(back->version, 1u);
    EXPECT_EQ(unknown_members(back->extra).count("other"), 1u);
}

// The size a save checks before it writes is the text's, to the byte, whatever the unknown keys hold.
TEST(PrefsTextTest, TheMeasuredSizeIsTheTexts) {
    const auto with_extra = [](std::map<std::string, json::Value> extra) {
        Prefs p;
        p.extra = unknown_keys(std::move(extra));
        return p;
    };
    Prefs escaped;
    escaped.skipped_version = "1.2 \"beta\"\\\t\x01/é";
    escaped.show_history.reset();
    escaped.last_update_check = 1765357503.25;
    const struct {
        const char* what;
        Prefs prefs;
    } cases[] = {
        {"the defaults", Prefs{}},
        {"texts with escapes, no shortcut, a time", escaped},
        {"unknown keys of every kind",
         with_extra({{"a", json::Value(nullptr)},
                     {"b\n\"", json::Value(-2.5e-7)},
                     {"c", testing::parsed(R"({"z":[1,[],{}],"a":{"\u0001":"x\ty"},"m":[[[true]]]})")},
                     {"d", json::Value::array()},
                     {"e", json::Value::object()}})},
        {"declared names among the unknown keys",
         with_extra({{"version", json::Value(7)}, {"recording", json::Value::array()}, {"zz", json::Value(1)}})},
        {"members out of order, as code may make them", with_extra({{"x", testing::parsed(R"({"b":[2],"a":1})")}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t size = prefs_to_text(c.prefs).size();
        EXPECT_EQ(prefs_text_size(c.prefs, std::numeric_limits<std::size_t>::max()), size);
        EXPECT_EQ(prefs_text_size(c.prefs, size), size);
        EXPECT_GT(prefs_text_size(c.prefs, size - 1), size - 1);
    }
}

TEST(PrefsValueTest, SortedKeysSameMembers) {
    Prefs p;
    p.extra = unknown_keys({{"aaa", json::Value("x")}});
    const json::Value v = preferences_to_value(p);
    ASSERT_TRUE(v.is_object());
    std::vector<std::string> keys;
    for (const auto& m : v.as_object()) keys.push_back(m.key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.size(), 13u);
    ASSERT_NE(v.find("recording"), nullptr);
    const json::Value* rec = v.find("recording");
    std::vector<std::string> rec_keys;
    for (const auto& m : rec->as_object()) rec_keys.push_back(m.key);
    EXPECT_EQ(rec_keys.front(), "area");
    EXPECT_TRUE(std::is_sorted(rec_keys.begin(), rec_keys.end()));
    EXPECT_EQ(v.find("show_history")->find("vk")->as_u64(), 86u);
    EXPECT_EQ(v.find("placement")->as_string(), "pointer");
    EXPECT_EQ(v.find("aaa")->as_string(), "x");
}

TEST_F(PrefsFolder, NoFileGivesDefaultsAndCreatesNothing) {
    Prefs p = load_prefs(dir_);
    EXPECT_EQ(p, Prefs{});
    EXPECT_EQ(p.version, 1u);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PrefsFolder, SaveWritesTheGoldenFileAndLeavesNoTemporary) {
    ASSERT_TRUE(save_prefs(Prefs{}, dir_).ok());
    EXPECT_EQ(read_file(file()), kDefaultFile);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_EQ(load_prefs(dir_), Prefs{});
}

TEST_F(PrefsFolder, SaveThenLoadKeepsEveryValue) {
    Prefs p;
    p.show_history = Shortcut{0x70, kModCtrl | kModShift};
    p.quick_paste = false;
    p.quick_mods = kModWin;
    p.paste_after = false;
    p.placement = Placement::Center;
    p.check_updates = false;
    p.last_update_check = 0.1;
    p.skipped_version = "2.0.0";
    p.login_set_up = true;
    p.screenshot = {std::nullopt, false, false, "D:\\Shots ✓", PictureFormat::Jpeg, false, 0};
    p.recording = {Shortcut{1, 15}, RecordArea::Screen, 300, 60, true, false, false, false, true, "R", 60};
    p.extra = unknown_keys(
        {{"future", json::Value(json::Array{json::Value(1), json::Value(nullptr), json::Value("s")})}});
    ASSERT_TRUE(save_prefs(p, dir_).ok());
    EXPECT_EQ(load_prefs(dir_), p);
    // A removed shortcut stays removed and an unknown key survives any number of rounds.
    ASSERT_TRUE(save_prefs(load_prefs(dir_), dir_).ok());
    EXPECT_EQ(load_prefs(dir_), p);
}

TEST_F(PrefsFolder, SaveReplacesTheFile) {
    write_file(file(), "garbage");
    Prefs p;
    p.login_set_up = true;
    ASSERT_TRUE(save_prefs(p, dir_).ok());
    EXPECT_TRUE(load_prefs(dir_).login_set_up);
}

TEST_F(PrefsFolder, TemporaryNameIsTheFileNameWithPid) {
    // A directory in the temporary file's place makes the write fail there, before the rename.
    const fs::path temp = dir_ / ("windows-settings.json.tmp-" + std::to_string(current_process_id()));
    fs::create_directory(temp);
    write_file(file(), kDefaultFile);
    Prefs p;
    p.quick_paste = false;
    auto saved = save_prefs(p, dir_);
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().empty());
    EXPECT_EQ(read_file(file()), kDefaultFile);  // untouched
}

TEST_F(PrefsFolder, SaveIntoAMissingFolderFails) {
    auto saved = save_prefs(Prefs{}, dir_ / "missing");
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().empty());
}

// What a file that is there but can't be used gives: the defaults, with the first run over.
Prefs defaults_after_a_first_run() {
    Prefs p;
    p.login_set_up = true;
    return p;
}

TEST_F(PrefsFolder, DamagedFilesAreKeptAsideLoggedAndNeverSavedOver) {
    const char* const damaged[] = {
        "{\"quick_paste\":false",                                   // cut short
        "{\"login_set_up\":false,\"placement\":\"Center\"}",          // a bad member
        "{\"login_set_up\":true,\"last_update_check\":1e400}",      // a time out of range
        "{\"last_update_check\":-1e999,\"quick_paste\":false}",
        "\xEF\xBB\xBF{}",
    };
    std::vector<fs::path> kept;
    for (const char* text : damaged) {
        write_file(file(), text);
        const PrefsLoad loaded = load_prefs_reporting(dir_);
        EXPECT_EQ(loaded.prefs, defaults_after_a_first_run()) << text;
        EXPECT_FALSE(fs::exists(file())) << text;
        kept.push_back(kept.empty() ? dir_ / "windows-settings.damaged.json"
                                    : dir_ / ("windows-settings.damaged-" + std::to_string(kept.size() + 1) + ".json"));
        EXPECT_EQ(read_file(kept.back()), text);
        // The user hears of it once, without the reader's words: what happened, what to do, where the file is.
        EXPECT_EQ(loaded.problem, "windows-settings.json was damaged, so every preference is back to its default: set "
                                  "them again in Settings. The file is kept as " +
                                      path_to_utf8(kept.back().filename()) + " in " + path_to_utf8(dir_) + ".")
            << text;
        EXPECT_EQ(load_prefs_reporting(dir_).problem, std::nullopt) << text;  // said once: the file is out of the way
        const std::string log = app_log();
        EXPECT_NE(log.find("couldn't read the preferences: windows-settings.json is damaged"), std::string::npos)
            << log;
        EXPECT_NE(log.find("kept as " + path_to_utf8(kept.back().filename()) + "\n"), std::string::npos) << log;
        ASSERT_TRUE(save_prefs(Prefs{}, dir_).ok());
        fs::remove(file());
    }
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(read_file(kept[i]), damaged[i]);
}

// A valid file of `size` bytes in the writer's own layout: quick paste off, and one unknown key whose
// text fills it out.
std::string prefs_file_of_size(std::uintmax_t size) {
    Prefs p;
    p.quick_paste = false;
    p.login_set_up = true;
    p.extra = unknown_keys({{"future", json::Value("")}});
    const std::size_t bare = prefs_to_text(p).size();
    p.extra = unknown_keys({{"future", json::Value(std::string(static_cast<std::size_t>(size) - bare, 'x'))}});
    return prefs_to_text(p);
}

// What a file too large to be preferences gets told, when it is kept as windows-settings.damaged.json.
std::string too_large_text(const fs::path& dir) {
    return "windows-settings.json was larger than 1 MiB, which no preferences need, so every preference is back to "
           "its default: set them again in Settings. The file is kept as windows-settings.damaged.json in " +
           path_to_utf8(dir) + ".";
}

TEST_F(PrefsFolder, AFileOverTheLimitIsNotReadButKeptAsideAndTold) {
    for (const std::uintmax_t size : {kMaxPrefsFileBytes + 1, 10 * kMaxPrefsFileBytes}) {
        SCOPED_TRACE(size);
        const std::string text = prefs_file_of_size(size);
        ASSERT_EQ(text.size(), size);
        write_file(file(), text);
        const PrefsLoad loaded = load_prefs_reporting(dir_);
        EXPECT_EQ(loaded.prefs, defaults_after_a_first_run());
        EXPECT_EQ(loaded.problem, too_large_text(dir_));
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_TRUE(read_file(dir_ / "windows-settings.damaged.json") == text) << "kept byte for byte";
        EXPECT_NE(app_log().find("couldn't read the preferences: windows-settings.json holds " + std::to_string(size) +
                                 " bytes, more than the 1048576 a preferences file may hold; it is kept as "
                                 "windows-settings.damaged.json\n"),
                  std::string::npos);
        EXPECT_EQ(load_prefs_reporting(dir_).problem, std::nullopt);
        ASSERT_TRUE(save_prefs(loaded.prefs, dir_).ok());
        EXPECT_TRUE(read_file(dir_ / "windows-settings.damaged.json") == text) << "not saved over";
        fs::remove(dir_ / "windows-settings.damaged.json");
        fs::remove(file());
    }
}

// One that can't be moved aside (every name for it is taken) is left where it is and never saved over.
TEST_F(PrefsFolder, AFileOverTheLimitThatCantBeMovedAsideIsNeverSavedOver) {
    const std::string text = prefs_file_of_size(kMaxPrefsFileBytes + 1);
    write_file(file(), text);
    write_file(dir_ / "windows-settings.damaged.json", "taken");
    for (int n = 2; n <= 100; ++n) write_file(dir_ / ("windows-settings.damaged-" + std::to_string(n) + ".json"), "");
    const PrefsLoad loaded = load_prefs_reporting(dir_);
    EXPECT_EQ(loaded.prefs, defaults_after_a_first_run());
    ASSERT_TRUE(loaded.problem);
    EXPECT_TRUE(loaded.problem->starts_with("windows-settings.json was larger than 1 MiB, which no preferences need, so "
                                            "every preference is back to its default for now. The file couldn't be "
                                            "moved aside ("))
        << *loaded.problem;
    EXPECT_FALSE(save_prefs(loaded.prefs, dir_).ok());
    EXPECT_TRUE(read_file(file()) == text) << "not saved over";

    fs::remove(dir_ / "windows-settings.damaged-50.json");
    ASSERT_TRUE(save_prefs(loaded.prefs, dir_).ok());
    EXPECT_TRUE(read_file(dir_ / "windows-settings.damaged-50.json") == text);
    EXPECT_EQ(load_prefs(dir_), loaded.prefs);
}

TEST_F(PrefsFolder, AFileAtTheLimitIsReadAndItsUnknownKeysWrittenBack) {
    const std::string text = prefs_file_of_size(kMaxPrefsFileBytes);
    write_file(file(), text);
    const PrefsLoad loaded = load_prefs_reporting(dir_);
    EXPECT_EQ(loaded.problem, std::nullopt);
    EXPECT_FALSE(loaded.prefs.quick_paste);
    ASSERT_EQ(unknown_members(loaded.prefs.extra).count("future"), 1u);
    Prefs changed = loaded.prefs;
    changed.placement = Placement::Center;
    ASSERT_TRUE(save_prefs(changed, dir_).ok());
    EXPECT_EQ(load_prefs_reporting(dir_).problem, std::nullopt);
    EXPECT_EQ(load_prefs(dir_), changed);
    EXPECT_EQ(unknown_members(load_prefs(dir_).extra), unknown_members(loaded.prefs.extra));

    // A change that would take the file over the limit is not saved: the next start would refuse it.
    const std::string saved = read_file(file());
    changed.skipped_version = "1.2.3";
    auto refused = save_prefs(changed, dir_);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "windows-settings.json would be larger than 1 MiB with the keys it holds that this "
                               "program doesn't use");
    EXPECT_TRUE(read_file(file()) == saved);
}

// A file that would be over the limit once saved again is kept aside at once: a save would make a
// file the next start refuses. Each element of an array takes a line of its own, indented by its
// depth: 126 arrays deep, each two bytes "1," make a line of 257.
TEST_F(PrefsFolder, AFileThatASaveWouldTakeOverTheLimitIsKeptAsideAndTold) {
    const auto ones = [](std::size_t depth) {
        std::string text = "{\"quick_paste\":false,\"future\":" + std::string(depth, '[') + "1";
        while (text.size() < kMaxPrefsFileBytes - 1000) text += ",1";
        return text + std::string(depth, ']') + "}";
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"one array", ones(1)},
        {"arrays nested as deep as may be read", ones(static_cast<std::size_t>(json::max_depth) - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.text.size(), kMaxPrefsFileBytes);
        ASSERT_TRUE(parse_prefs(c.text).ok());
        write_file(file(), c.text);
        const PrefsLoad loaded = load_prefs_reporting(dir_);
        EXPECT_EQ(loaded.prefs, defaults_after_a_first_run());
        EXPECT_EQ(loaded.problem, "windows-settings.json holds so much that, saved again, it would be larger than 1 "
                                  "MiB, which no preferences need, so every preference is back to its default: set "
                                  "them again in Settings. The file is kept as windows-settings.damaged.json in " +
                                      path_to_utf8(dir_) + ".");
        EXPECT_TRUE(read_file(dir_ / "windows-settings.damaged.json") == c.text);
        EXPECT_NE(app_log().find("couldn't read the preferences: windows-settings.json holds " +
                                 std::to_string(c.text.size()) + " bytes that would be saved as "),
                  std::string::npos)
            << app_log();
        fs::remove(dir_ / "windows-settings.damaged.json");
    }
}

TEST_F(PrefsFolder, OnlyAMissingFileIsAFirstRun) {
    EXPECT_EQ(load_prefs_reporting(dir_).problem, std::nullopt);
    EXPECT_FALSE(load_prefs(dir_).login_set_up);
    write_file(file(), "{\"version\":1}");
    EXPECT_FALSE(load_prefs(dir_).login_set_up);  // a readable file says so itself
    write_file(file(), "{\"version\":1,\"x\":[1,}");
    EXPECT_TRUE(load_prefs(dir_).login_set_up);
    EXPECT_TRUE(app_log().find("couldn't read the preferences") != std::string::npos);
}

// A folder in the file's place holds no preferences and is no file another program holds: it is
// moved aside with everything in it, said in plain words, and the preferences are saved as before.
TEST_F(PrefsFolder, AFolderInThePlaceOfTheFileIsMovedAsideAndIsNotAFirstRun) {
    write_file(file() / "inside" / "note.txt", "the user's");
    const PrefsLoad loaded = load_prefs_reporting(dir_);
    EXPECT_EQ(loaded.prefs, defaults_after_a_first_run());
    EXPECT_EQ(loaded.problem, "A folder named windows-settings.json was in the way in " + path_to_utf8(dir_) +
                                  ": it is kept, with everything in it, as windows-settings.folder.json, and every "
                                  "preference is at its default: set them again in Settings.");
    EXPECT_EQ(read_file(dir_ / "windows-settings.folder.json" / "inside" / "note.txt"), "the user's");
    EXPECT_NE(app_log().find("couldn't read the preferences: a folder named windows-settings.json is in the way; "),
              std::string::npos)
        << app_log();
    ASSERT_TRUE(save_prefs(Prefs{}, dir_).ok());
    EXPECT_EQ(load_prefs_reporting(dir_).problem, std::nullopt);
}

TEST_F(PrefsFolder, AFolderMadeInThePlaceOfTheFileWhileRunningIsMovedAsideBySave) {
    ASSERT_TRUE(save_prefs(Prefs{}, dir_).ok());
    fs::remove(file());
    write_file(file() / "note.txt", "the user's");
    Prefs changed;
    changed.quick_paste = false;
    ASSERT_TRUE(save_prefs(changed, dir_).ok());
    EXPECT_FALSE(load_prefs(dir_).quick_paste);
    EXPECT_EQ(read_file(dir_ / "windows-settings.folder.json" / "note.txt"), "the user's");
    EXPECT_NE(app_log().find("a folder named windows-settings.json was in the way in " + path_to_utf8(dir_) +
                             ": it is kept, with everything in it, as windows-settings.folder.json\n"),
              std::string::npos)
        << app_log();

    // One that can't be moved (every name for it is taken) is said so.
    fs::remove(file());
    write_file(file() / "note.txt", "again");
    for (int n = 2; n <= 100; ++n) write_file(dir_ / ("windows-settings.folder-" + std::to_string(n) + ".json"), "");
    auto failed = save_prefs(changed, dir_);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().starts_with("a folder named windows-settings.json is in the way in " +
                                           path_to_utf8(dir_) + " and couldn't be moved aside ("))
        << failed.error();
    EXPECT_EQ(read_file(file() / "note.txt"), "again");
}

TEST_F(PrefsFolder, TemporaryFilesOfUnfinishedSavesAreRemovedAtLoad) {
    const std::vector<std::string> unfinished = {"windows-settings.json.tmp-4242", "windows-settings.json.tmp-7"};
    const std::vector<std::string> others = {"windows-settings.json.tmp-", "windows-settings.json.tmp-12x",
                                             "windows-settings.tmp-5",     "xwindows-settings.json.tmp-5",
                                             "pinned.tmp-5",               "windows-settings.json.tmp-5.bak"};
    for (const std::string& name : unfinished) write_file(dir_ / name, std::string(4096, 'x'));
    for (const std::string& name : others) write_file(dir_ / name, "keep");
    fs::create_directories(dir_ / "windows-settings.json.tmp-9");
    write_file(file(), "{\"version\":1,\"quick_paste\":false}");
    EXPECT_FALSE(load_prefs(dir_).quick_paste);
    for (const std::string& name : unfinished) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir_ / "windows-settings.json.tmp-9"));
    EXPECT_NE(app_log().find("2 temporary files of preference saves that never finished were removed\n"),
              std::string::npos)
        << app_log();
}

TEST_F(PrefsFolder, LoadReadsBytesExactly) {
    write_file(file(), "{\"version\":1,\"skipped_version\":\"é\\r\\n\",\"recording\":{\"audio\":false}}\r\n");
    Prefs p = load_prefs(dir_);
    EXPECT_EQ(p.skipped_version, "é\r\n");
    EXPECT_FALSE(p.recording.audio);
}

}  // namespace
}  // namespace tavrin
