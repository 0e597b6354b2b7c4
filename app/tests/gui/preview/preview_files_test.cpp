#include <gtest/gtest.h>

#include "base/atomic_file.hpp"
#include "base/picture.hpp"
#include "features/capture/capture_files.hpp"
#include "gui/preview/preview_files.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui::preview {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

Picture sample_picture() {
    Picture p;
    p.width = 24;
    p.height = 16;
    p.rgba.resize(p.width * p.height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = 200;
        p.rgba[i + 1] = static_cast<unsigned char>(i % 256);
        p.rgba[i + 2] = 40;
        p.rgba[i + 3] = 255;
    }
    return p;
}

std::string encoded(PictureFormat format) {
    auto bytes = encode_picture(sample_picture(), format);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::string();
}

bool starts_with_bytes(const std::string& s, std::initializer_list<unsigned char> prefix) {
    if (s.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (unsigned char c : prefix) {
        if (static_cast<unsigned char>(s[i++]) != c) return false;
    }
    return true;
}

TEST(PictureFileAsPng, PngBytesComeBackUnchanged) {
    ScratchDir dir("preview");
    const std::string png = encoded(PictureFormat::Png);
    write_file(dir / "a.png", png);
    auto got = picture_file_as_png(dir / "a.png");
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, png);
}

TEST(PictureFileAsPng, JpegBecomesAPngOfTheSameSize) {
    ScratchDir dir("preview");
    write_file(dir / "a.jpg", encoded(PictureFormat::Jpeg));
    auto got = picture_file_as_png(dir / "a.jpg");
    ASSERT_TRUE(got.ok()) << got.error();
    auto decoded = decode_png(*got);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->width, 24u);
    EXPECT_EQ(decoded->height, 16u);
}

TEST(PictureFileAsPng, MissingAndBrokenFilesSaySo) {
    ScratchDir dir("preview");
    auto missing = picture_file_as_png(dir / "gone.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("gone.png can't be read ("), std::string::npos) << missing.error();
    write_file(dir / "junk.jpg", "not a picture at all");
    auto junk = picture_file_as_png(dir / "junk.jpg");
    ASSERT_FALSE(junk.ok());
    EXPECT_NE(junk.error().find("junk.jpg can't be read ("), std::string::npos) << junk.error();
}

TEST(SaveCaptureAs, SameFormatIsAByteCopy) {
    ScratchDir dir("preview");
    const std::string png = encoded(PictureFormat::Png);
    write_file(dir / "Screenshot 2026-12-10 090503.png", png);
    ASSERT_TRUE(save_capture_as(dir / "Screenshot 2026-12-10 090503.png", dir / "Copy.png").ok());
    EXPECT_EQ(read_file(dir / "Copy.png"), png);
}

TEST(SaveCaptureAs, PngToJpegAndBackConvert) {
    ScratchDir dir("preview");
    write_file(dir / "shot.png", encoded(PictureFormat::Png));
    ASSERT_TRUE(save_capture_as(dir / "shot.png", dir / "Copy.jpg").ok());
    EXPECT_TRUE(starts_with_bytes(read_file(dir / "Copy.jpg"), {0xFF, 0xD8}));
    ASSERT_TRUE(save_capture_as(dir / "Copy.jpg", dir / "Back.PNG").ok());
    EXPECT_TRUE(starts_with_bytes(read_file(dir / "Back.PNG"), {0x89, 'P', 'N', 'G'}));
}

TEST(SaveCaptureAs, ReplacesAnExistingTarget) {
    ScratchDir dir("preview");
    write_file(dir / "clip.mp4", "new bytes");
    write_file(dir / "old.mp4", "old bytes that were longer");
    ASSERT_TRUE(save_capture_as(dir / "clip.mp4", dir / "old.mp4").ok());
    EXPECT_EQ(read_file(dir / "old.mp4"), "new bytes");
}

// Saving the shown file over itself must neither fail nor touch it, however the path is spelled.
TEST(SaveCaptureAs, TheFileItselfIsLeftAlone) {
    ScratchDir dir("preview");
    write_file(dir / "shot.png", "the user's bytes");
    const auto spellings = {dir / "shot.png", dir.path() / "." / "shot.png", dir.path() / "sub" / ".." / "shot.png"};
    std::filesystem::create_directories(dir / "sub");
    for (const auto& target : spellings) {
        auto saved = save_capture_as(dir / "shot.png", target);
        EXPECT_TRUE(saved.ok()) << target;
        EXPECT_EQ(read_file(dir / "shot.png"), "the user's bytes") << target;
    }
}

TEST(SaveCaptureAs, AFailedSaveSaysWhereAndKeepsTheTarget) {
    ScratchDir dir("preview");
    write_file(dir / "shot.png", "x");
    std::filesystem::create_directories(dir / "folder.png");  // a folder where the file would go
    auto saved = save_capture_as(dir / "shot.png", dir / "folder.png");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("folder.png can't be saved ("), std::string::npos) << saved.error();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
    auto gone = save_capture_as(dir / "missing.png", dir / "copy.png");
    ASSERT_FALSE(gone.ok());
    EXPECT_FALSE(testing::path_exists(dir / "copy.png"));
}

// The file a save writes before it moves it into place is made anew: a second name of a user's file
// (a hard link) at its name is never written through, by a copy or by a converted picture.
TEST(SaveCaptureAs, TheTemporaryIsNeverWrittenThroughAHardLink) {
    ScratchDir dir("preview-\xC3\xA9t\xC3\xA9");
    write_file(dir / "clip.mp4", "the recording");
    write_file(dir / "shot.png", encoded(PictureFormat::Png));
    write_file(dir / "mine.txt", "the user's");
    for (const char* target : {"Copy.mp4", "Copy.jpg"}) {
        SCOPED_TRACE(target);
        std::error_code ec;
        std::filesystem::create_hard_link(dir / "mine.txt", temp_path_appending(dir / target), ec);
        if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
        const bool copy = std::string_view(target).ends_with(".mp4");
        const auto saved = save_capture_as(dir / (copy ? "clip.mp4" : "shot.png"), dir / target);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(read_file(dir / "mine.txt"), "the user's");
        if (copy) {
            EXPECT_EQ(read_file(dir / target), "the recording");
        } else {
            EXPECT_TRUE(starts_with_bytes(read_file(dir / target), {0xFF, 0xD8}));
        }
        EXPECT_FALSE(testing::path_exists(temp_path_appending(dir / target)));
    }
}

TEST(SaveCaptureAs, AnUndecodableSourceIsNotConverted) {
    ScratchDir dir("preview");
    write_file(dir / "broken.png", "not a png");
    auto saved = save_capture_as(dir / "broken.png", dir / "out.jpg");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("broken.png can't be read ("), std::string::npos) << saved.error();
    EXPECT_FALSE(testing::path_exists(dir / "out.jpg"));
}

}  // namespace
}  // namespace tavrin::gui::preview
