// The clean-ups of opening never delete what a file link in the data folder leads to (under Wine a
// host link to a file reads as a plain file).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "history/store.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(StoreLinks, NoCleanUpOfOpeningDeletesWhatAFileLinkLeadsTo) {
    struct Case {
        std::string link;      // in the data folder
        std::string settings;  // settings.json
    };
    const Case cases[] = {
        {"images/0123456789abcdef.png", R"({"keep_all": true})"},        // a picture no item names
        {"images/0123456789abcdef.thumb.png", R"({"keep_all": true})"},  // its thumbnail
        {"images/0123456789abcdef.tmp-12", R"({"keep_all": true})"},     // an unfinished save of one
        {"history.json", R"({"keep_all": false})"},                       // the history not kept on disk
        {"pinned.tmp-12", R"({"keep_all": true})"},                       // an unfinished save
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        testing::ScratchDir dir("store-links");
        const fs::path data = dir / "data";
        const fs::path outside = dir / "outside" / "mine.txt";
        testing::write_file(outside, "the user's");
        testing::write_file(data / "settings.json", c.settings);
        fs::create_directories(data / "images");
        const fs::path link = data / c.link;
        if (!testing::make_symlink(link.native(), outside.native(), false)) GTEST_SKIP() << "no symbolic links here";
        auto store = open_history(path_to_utf8(data));
        EXPECT_TRUE(store.ok());
        EXPECT_EQ(testing::read_file(outside), "the user's");
        EXPECT_TRUE(testing::remove_symlink(link.native()));
    }
}

}  // namespace
}  // namespace tavrin
