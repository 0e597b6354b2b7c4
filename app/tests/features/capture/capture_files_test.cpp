/*
 * Checks how captures are named, saved, encoded and later cleaned up, mostly against real files in
 * scratch folders. Pictures come from gradient, go through encode_picture or save_screenshot, and
 * come back through decode for comparison with the source. Naming is tested first with probes that
 * only pretend a name is taken, then with real files and competing threads. The clean-up tests
 * keep copies first and change their write times afterwards, because removal depends on both the
 * list of kept copies and the age. Error tests compare the fixed parts of a message and leave the
 * system's own words open.
 */
#include "features/capture/capture_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/picture.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files_platform.hpp"
#include "features/capture/jpeg_encode.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

extern "C" {
// The last argument asks for a channel count whatever the file holds. The returned buffer belongs
// to the caller until it is handed to stbi_image_free.
unsigned char* stbi_load_from_memory(const unsigned char* buffer, int len, int* x, int* y, int* channels_in_file,
                                     int desired_channels);
void stbi_image_free(void* retval_from_stbi_load);
}

namespace tavrin {
namespace {

using testing::path_exists;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Red grows from left to right and green from top to bottom, so a swapped axis, a flipped row
// order or exchanged channels would show up in a comparison.
Picture gradient(std::uint32_t w, std::uint32_t h) {
    // Widening to size_t before multiplying keeps the byte count from wrapping in 32 bits.
    Picture p{w, h, std::vector<unsigned char>(static_cast<std::size_t>(w) * h * 4)};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            unsigned char* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // The divisor is w - 1 so that the last column reaches 255: at width 64, x = 63 gives
            // 63 * 255 / 63. A picture one pixel wide divides by 1 instead of 0.
            px[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
            px[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
            // The cast keeps the low eight bits, so blue is a sawtooth: x + y = 36 gives 252, and
            // 37 gives 259, stored as 3.
            px[2] = static_cast<unsigned char>((x + y) * 7);
            px[3] = 255;
        }
    }
    return p;
}

Picture decode(const std::string& bytes) {
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels gives RGBA, the layout of Picture::rgba, also for a JPEG, which has no
    // alpha of its own.
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    Picture p;
    // Null means the bytes couldn't be decoded. The default picture is returned, and the
    // comparisons in the calling test have to notice it.
    if (data == nullptr) return p;
    p.width = static_cast<std::uint32_t>(w);
    p.height = static_cast<std::uint32_t>(h);
    // The samples are copied out before the decoder's buffer is freed on the next line.
    p.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return p;
}

std::string name_of(const std::filesystem::path& p) { return path_to_utf8(p.filename()); }

// --- names -------------------------------------------------------------------------------------

TEST(CaptureNames, StemHasTheWordTheDateAndTheTime) {
    struct Case {
        std::string_view word;
        LocalTime time;
        std::string_view stem;
    };
    // Fields are padded to a fixed width: year 999 becomes 0999, and 9:05:03 becomes 090503.
    const Case cases[] = {
        {"Screenshot", {2026, 12, 10, 9, 5, 3}, "Screenshot 2026-12-10 090503"},
        {"Screenshot", {2027, 1, 1, 0, 0, 0}, "Screenshot 2027-01-01 000000"},
        {"Screenshot", {999, 2, 28, 23, 59, 59}, "Screenshot 0999-02-28 235959"},
        {"Screen Recording", {2026, 7, 4, 12, 30, 9}, "Screen Recording 2026-07-04 123009"},
    };
    for (const Case& c : cases) EXPECT_EQ(capture_stem(c.word, c.time), c.stem);
    // 28 is 10 letters, a space, 10 characters of date, a space and 6 digits of time.
    EXPECT_EQ(capture_stem(kScreenshotWord, {2026, 12, 10, 9, 5, 3}).size(), 28u);
}

TEST(CaptureNames, ExtensionFollowsTheFormat) {
    EXPECT_EQ(picture_extension(PictureFormat::Png), "png");
    EXPECT_EQ(picture_extension(PictureFormat::Jpeg), "jpg");
}

TEST(CaptureNames, FreeNameIsThePlainOne) {
    ScratchDir dir("names");
    // The extension is passed without its dot; the dot is part of what the call adds.
    EXPECT_EQ(unique_capture_path(dir.path(), "Screenshot 2026-12-10 090503", "png"),
              dir / "Screenshot 2026-12-10 090503.png");
}

TEST(CaptureNames, ExistingFilesGetTheNextNumber) {
    ScratchDir dir("names");
    const std::string stem = "Screenshot 2026-12-10 090503";
    write_file(dir / (stem + ".png"), "x");
    // Numbering starts at 2, since the plain name counts as the first.
    EXPECT_EQ(name_of(unique_capture_path(dir.path(), stem, "png")), stem + " (2).png");
    write_file(dir / (stem + " (2).png"), "x");
    EXPECT_EQ(name_of(unique_capture_path(dir.path(), stem, "png")), stem + " (3).png");
    // Another extension is another name.
    EXPECT_EQ(name_of(unique_capture_path(dir.path(), stem, "jpg")), stem + ".jpg");
    // A folder of that name counts as taken too.
    std::filesystem::create_directories(dir / (stem + " (3).png"));
    // The call only answers a name and creates nothing: had it made \" (3).png\" as a file
    // earlier, the folder of that name couldn't have been created above.
    EXPECT_EQ(name_of(unique_capture_path(dir.path(), stem, "png")), stem + " (4).png");
}

// A probe over a table of names; names not listed are free.
NameProbe table_probe(std::map<std::string, NameState> states, int* calls = nullptr) {
    // The map is moved into the probe, which therefore owns its table, while calls stays a
    // borrowed pointer that must outlive the probe. Only the last path component is looked up, so
    // the folder doesn't matter.
    return [states = std::move(states), calls](const std::filesystem::path& p) {
        if (calls != nullptr) ++*calls;
        const auto it = states.find(name_of(p));
        return it == states.end() ? NameState::free : it->second;
    };
}

TEST(CaptureNames, UnreadableNameIsNotFree) {
    const std::filesystem::path folder = "f";
    // The plain name can't be read and number 2 is taken, so the search must pass both and answer
    // 3. Treating an unreadable name as free would offer a name that may be in use.
    const auto probe = table_probe({{"s.png", NameState::unreadable}, {"s (2).png", NameState::taken}});
    EXPECT_EQ(name_of(unique_capture_path(folder, "s", "png", probe)), "s (3).png");
}

TEST(CaptureNames, CountingGoesOnPast999) {
    std::map<std::string, NameState> taken{{"s.png", NameState::taken}};
    // Together with the plain name this takes 999 names, which leaves 1000 as the first free
    // number.
    for (int n = 2; n <= 999; ++n) taken["s (" + std::to_string(n) + ").png"] = NameState::taken;
    EXPECT_EQ(name_of(unique_capture_path("f", "s", "png", table_probe(taken))), "s (1000).png");
}

TEST(CaptureNames, WithNoFreeNameTheLastOneIsAnsweredAndTheSearchEnds) {
    int calls = 0;
    // With this probe only the upper limit can end the search; the counter shows how many names
    // were tried.
    const NameProbe never_free = [&calls](const std::filesystem::path&) {
        ++calls;
        return NameState::unreadable;
    };
    EXPECT_EQ(name_of(unique_capture_path("f", "s", "png", never_free)),
              "s (" + std::to_string(kLastCaptureNumber) + ").png");
    // The plain name and the numbers from 2 to the limit make exactly kLastCaptureNumber names, so
    // this bound allows one probe for each.
    EXPECT_LE(calls, static_cast<int>(kLastCaptureNumber));
}

TEST(CaptureNames, RealProbeTellsFreeFromTaken) {
    ScratchDir dir("probe");
    write_file(dir / "a.png", "x");
    EXPECT_EQ(probe_capture_name(dir / "a.png"), NameState::taken);
    EXPECT_EQ(probe_capture_name(dir / "b.png"), NameState::free);
    // A name in a missing folder counts as free. The search thus stops at once, and the later
    // write reports the missing folder under the plain name.
    EXPECT_EQ(probe_capture_name(dir / "missing" / "b.png"), NameState::free);
}

TEST(CaptureFiles, NewFileNeverReplacesOne) {
    ScratchDir dir("write");
    const std::string stem = "Screenshot 2026-12-10 090503";
    auto first = write_new_capture_file(dir.path(), stem, "png", "one");
    auto second = write_new_capture_file(dir.path(), stem, "png", "two");
    auto third = write_new_capture_file(dir.path(), stem, "png", "three");
    // Stops the test before a failed result is dereferenced below.
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(name_of(*first), stem + ".png");
    EXPECT_EQ(name_of(*second), stem + " (2).png");
    EXPECT_EQ(name_of(*third), stem + " (3).png");
    // The names alone wouldn't show an overwritten file, so the contents are compared after all
    // three writes.
    EXPECT_EQ(read_file(*first), "one");
    EXPECT_EQ(read_file(*second), "two");
    EXPECT_EQ(read_file(*third), "three");
}

TEST(CaptureFiles, ExclusiveCreateRefusesAnExistingFile) {
    ScratchDir dir("create");
    write_file(dir / "a.png", "mine");
    // The two flags of the outcome are separate so that a collision, which calls for the next
    // number, can be told from a failure of another kind.
    const CreateOutcome outcome = create_new_file(dir / "a.png", "new");
    EXPECT_FALSE(outcome.created);
    EXPECT_TRUE(outcome.name_taken);
    EXPECT_EQ(read_file(dir / "a.png"), "mine");
}

// Several threads can see the same name as free before one of them creates it. Only the exclusive
// create settles who gets it, and the losers must go on to another number.
TEST(CaptureFiles, ThreadsSavingInOneSecondGetNamesOfTheirOwn) {
    ScratchDir dir("race");
    constexpr int kThreads = 8;
    std::array<std::string, kThreads> names;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop changes it while threads run. Each
        // thread writes only its own array slot, so no lock is needed.
        threads.emplace_back([&, i] {
            auto path = write_new_capture_file(dir.path(), "s", "png", std::to_string(i));
            // A failed save leaves the slot empty, which the main thread checks after the join.
            if (path) names[static_cast<std::size_t>(i)] = path_to_utf8(*path);
        });
    }
    // The names may be read only once all writers have finished.
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_FALSE(names[static_cast<std::size_t>(i)].empty()) << i;
        // Each file must still hold its own thread's index; two threads sharing one name would
        // leave at least one of them with the wrong text.
        EXPECT_EQ(read_file(path_from_utf8(names[static_cast<std::size_t>(i)])), std::to_string(i));
    }
}

TEST(CaptureFiles, WriteIntoMissingFolderSaysWhichFile) {
    ScratchDir dir("write");
    auto result = write_new_capture_file(dir / "missing", "s", "png", "x");
    ASSERT_FALSE(result);
    // The text in the brackets comes from the system and varies, so only the start and the end of
    // the message are fixed. rfind with position 0 tests for a prefix.
    const std::string expected_start = path_to_utf8(dir / "missing" / "s.png") + " can't be saved (";
    EXPECT_EQ(result.error().rfind(expected_start, 0), 0u) << result.error();
    // The system's words alone, as the history's messages give them.
    EXPECT_EQ(result.error().find("os error"), std::string::npos) << result.error();
    EXPECT_TRUE(result.error().ends_with(").")) << result.error();
}

// --- saving ------------------------------------------------------------------------------------

TEST(SaveScreenshot, MakesTheFolderWithItsParentsAndNamesTheFile) {
    ScratchDir dir("save");
    // None of the three nested folders exists yet, so the save has to create the parents as well.
    const auto folder = dir / "a" / "b" / "Screenshots";
    const Picture picture = gradient(64, 48);
    // The save reads the clock itself. Taking the time on both sides lets the name match either
    // second when the save crosses a boundary.
    const LocalTime before = local_time_now();
    auto saved = save_screenshot(folder, picture, PictureFormat::Png);
    const LocalTime after = local_time_now();
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->parent_path(), folder);
    const std::string name = name_of(*saved);
    EXPECT_TRUE(name == capture_stem(kScreenshotWord, before) + ".png" ||
                name == capture_stem(kScreenshotWord, after) + ".png")
        << name;
    // Reading the saved file back compares what reached the disk, not just what the encoder
    // returned.
    const Picture back = decode(read_file(*saved));
    EXPECT_EQ(back.width, 64u);
    EXPECT_EQ(back.height, 48u);
    EXPECT_EQ(back.rgba, picture.rgba);
}

TEST(SaveScreenshot, TwoInOneSecondGetThePlainAndTheSecondName) {
    ScratchDir dir("save");
    const Picture picture = gradient(8, 8);
    // Retry across a second boundary so both land in the same second.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const LocalTime t = local_time_now();
        auto a = save_screenshot(dir.path(), picture, PictureFormat::Png);
        auto b = save_screenshot(dir.path(), picture, PictureFormat::Png);
        auto c = save_screenshot(dir.path(), picture, PictureFormat::Png);
        ASSERT_TRUE(a && b && c);
        const std::string stem = capture_stem(kScreenshotWord, t);
        // The first save must have the plain name for second t and the third must still start with
        // the same stem. The second save lies between them in time, so it needs no check of its
        // own. If t is 09:05:03 and the third save falls in 09:05:04, the attempt is repeated.
        if (name_of(*a) != stem + ".png" || name_of(*c).rfind(stem, 0) != 0) {
            // Files left from this attempt would occupy names: a third save made at 09:05:04 would
            // push the next attempt's first save in that second to \" (2)\".
            std::filesystem::remove_all(dir.path());
            std::filesystem::create_directories(dir.path());
            continue;
        }
        EXPECT_EQ(name_of(*b), stem + " (2).png");
        EXPECT_EQ(name_of(*c), stem + " (3).png");
        return;
    }
    // Reached only when all three attempts were discarded.
    FAIL() << "three saves never fitted into one second";
}

TEST(SaveScreenshot, JpegEndsInJpgAndExists) {
    ScratchDir dir("save");
    auto saved = save_screenshot(dir.path(), gradient(40, 30), PictureFormat::Jpeg);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->extension(), ".jpg");
    EXPECT_TRUE(path_exists(*saved));
    const std::string bytes = read_file(*saved);
    ASSERT_GE(bytes.size(), 2u);
    // A JPEG starts with the bytes FF D8. The cast is needed because a signed char holding FF
    // would compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
}

TEST(SaveScreenshot, FolderThatCantBeMadeIsReportedAndNothingWritten) {
    ScratchDir dir("save");
    write_file(dir / "file", "x");
    // The parent is a regular file, so the folder can't be created below it.
    const auto folder = dir / "file" / "sub";
    auto saved = save_screenshot(folder, gradient(4, 4), PictureFormat::Png);
    ASSERT_FALSE(saved);
    const std::string start = "The folder " + path_to_utf8(folder) + " can't be made (";
    EXPECT_EQ(saved.error().rfind(start, 0), 0u) << saved.error();
    EXPECT_EQ(saved.error().find("os error"), std::string::npos) << saved.error();
    // The file that stood in the way must come through with its content unchanged.
    EXPECT_EQ(read_file(dir / "file"), "x");
}

TEST(SaveScreenshot, FileInPlaceOfTheFolderIsReported) {
    ScratchDir dir("save");
    // Here the wanted folder path is itself a file, unlike the test above, where a parent is. The
    // answer must again be an error about the folder.
    write_file(dir / "Screenshots", "x");
    auto saved = save_screenshot(dir / "Screenshots", gradient(4, 4), PictureFormat::Png);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().rfind("The folder ", 0), 0u) << saved.error();
    EXPECT_EQ(read_file(dir / "Screenshots"), "x");
}

TEST(SaveScreenshot, EncodingErrorIsAnsweredUnchangedAndNothingWritten) {
    ScratchDir dir("save");
    auto saved = save_screenshot(dir.path(), Picture{}, PictureFormat::Jpeg);
    ASSERT_FALSE(saved);
    // The encoder's own message is expected word for word, without a path or a save error wrapped
    // around it. The empty folder shows that no partial file was left.
    EXPECT_EQ(saved.error(), encode_picture(Picture{}, PictureFormat::Jpeg).error());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// --- encoding ----------------------------------------------------------------------------------

TEST(EncodePicture, PngRoundTripsEverySample) {
    // The odd sides, 37 by 23, would expose code that relies on even or aligned rows.
    Picture p = gradient(37, 23);
    // Index 3 is the alpha of the first pixel and index 7 that of the second. The second pixel has
    // red 7 at alpha 128, so multiplying colour by alpha on the way would also be noticed.
    p.rgba[3] = 0;  // an odd alpha survives too
    p.rgba[7] = 128;
    auto png = encode_picture(p, PictureFormat::Png);
    ASSERT_TRUE(png) << png.error();
    const Picture back = decode(*png);
    EXPECT_EQ(back.width, 37u);
    EXPECT_EQ(back.height, 23u);
    EXPECT_EQ(back.rgba, p.rgba);
}

TEST(EncodePicture, JpegKeepsTheSizeAndStaysClose) {
    const Picture p = gradient(67, 45);
    auto jpeg = encode_picture(p, PictureFormat::Jpeg);
    ASSERT_TRUE(jpeg) << jpeg.error();
    const Picture back = decode(*jpeg);
    ASSERT_EQ(back.width, 67u);
    ASSERT_EQ(back.height, 45u);
    // JPEG is lossy, so the colours are judged by their mean error instead of sample by sample.
    double sum = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) sum += std::abs(int(back.rgba[i + c]) - int(p.rgba[i + c]));
        // Alpha isn't stored in the JPEG; the decoder fills it in as opaque.
        EXPECT_EQ(back.rgba[i + 3], 255);
    }
    // The picture has 67 * 45 * 3 = 9045 colour samples, so the summed difference must stay below
    // 27135.
    EXPECT_LT(sum / (67.0 * 45 * 3), 3.0);
}

// Reads the JPEG's segments: marker -> payload (the first of each kind).
std::map<int, std::string> jpeg_segments(const std::string& jpeg) {
    std::map<int, std::string> segments;
    // Skips the two-byte start marker, which has no length field.
    std::size_t i = 2;
    // A segment header takes four bytes, two of marker and two of length, so the walk ends when
    // fewer remain or no FF is found.
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[i + 1]);
        // The length is big-endian and counts its own two bytes but not the marker. With length 16
        // the payload is 14 bytes and the next marker lies 18 bytes on.
        const std::size_t length =
            (static_cast<std::size_t>(static_cast<unsigned char>(jpeg[i + 2])) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        // emplace ignores a marker already present, which is what keeps the first segment of each
        // kind.
        segments.emplace(marker, jpeg.substr(i + 4, length - 2));
        // After the start of scan comes compressed data without segment lengths, so the walk can't
        // go on from there.
        if (marker == 0xDA) break;
        i += 2 + length;
    }
    return segments;
}

TEST(EncodePicture, JpegIsBaselineJfifAtQuality92WithoutSubsampling) {
    auto jpeg = encode_picture(gradient(16, 16), PictureFormat::Jpeg);
    ASSERT_TRUE(jpeg);
    ASSERT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
    const auto segments = jpeg_segments(*jpeg);

    // JFIF 1.1, no units, 1:1.
    ASSERT_TRUE(segments.count(0xE0));
    // The length is given because the zero byte would otherwise end the string early.
    EXPECT_EQ(segments.at(0xE0).substr(0, 5), std::string("JFIF\0", 5));
    // Offset 7 passes the five identifier bytes and two version bytes. What follows is one byte of
    // units and two 16-bit densities.
    EXPECT_EQ(segments.at(0xE0).substr(7, 5), std::string("\x00\x00\x01\x00\x01", 5));

    // Baseline frame: 8 bits, three components each sampled 1 x 1; no progressive frame.
    ASSERT_TRUE(segments.count(0xC0));
    EXPECT_FALSE(segments.count(0xC2));
    // The frame payload holds the precision at 0, height and width at 1 to 4, the component count
    // at 5, then three bytes per component.
    const std::string& sof = segments.at(0xC0);
    EXPECT_EQ(static_cast<unsigned char>(sof[0]), 8);
    ASSERT_EQ(static_cast<unsigned char>(sof[5]), 3);
    // The sampling bytes lie at 7, 10 and 13, each after its component's id. The high half is the
    // horizontal factor and the low half the vertical one, so 0x11 means full resolution.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(static_cast<unsigned char>(sof[7 + 3 * c]), 0x11) << c;

    // Annex K tables scaled to quality 92: (entry * 16 + 50) / 100, at least 1, in zigzag order.
    static const int luma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int chroma_first_row[8] = {17, 18, 24, 47, 99, 99, 99, 99};
    // Maps a stored position to an index in the row-by-row table: position 2 gives 8, the first
    // entry of the second row.
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // The factor 16 is 200 - 2 * 92, the usual libjpeg scaling for qualities from 50 up. Entry 16
    // becomes 306 / 100 = 3, and 99 becomes 1634 / 100 = 16.
    const auto scaled = [](int entry) { return std::max(1, (entry * 16 + 50) / 100); };
    ASSERT_TRUE(segments.count(0xDB));
    const std::string& dqt = segments.at(0xDB);
    // Both tables must share one segment, each with an id byte and 64 entries, because
    // jpeg_segments keeps only the first segment of a kind.
    ASSERT_EQ(dqt.size(), 2u * 65);
    EXPECT_EQ(dqt[0], 0);   // table 0, 8-bit entries
    EXPECT_EQ(dqt[65], 1);  // table 1
    for (int k = 0; k < 64; ++k) {
        // The 1 skips the table's id byte. For k = 2 the table entry is luma[8] = 12, which scales
        // to 2.
        EXPECT_EQ(static_cast<unsigned char>(dqt[1 + k]), scaled(luma[zigzag[k]])) << k;
    }
    // Zigzag positions 0, 1, 5, 6 lie on the chroma table's first row (columns 0, 1, 2, 3).
    const int first_row_positions[4] = {0, 1, 5, 6};
    for (int c = 0; c < 4; ++c) {
        // 66 is the 65 bytes of the first table plus the second table's id byte. The four expected
        // values are 3, 3, 4 and 8.
        EXPECT_EQ(static_cast<unsigned char>(dqt[66 + first_row_positions[c]]), scaled(chroma_first_row[c]));
    }
    // The last zigzag position is the bottom right corner, where the scaled value is 16.
    EXPECT_EQ(static_cast<unsigned char>(dqt[66 + 63]), scaled(99));
}

TEST(EncodePicture, RefusesWhatTheFormatsCantHold) {
    struct Case {
        Picture picture;
        PictureFormat format;
    };
    // The two oversized pictures have complete buffers, so only their side can be the reason for
    // refusal: JPEG stores each side in 16 bits. The last case claims 4 x 4, which needs 64 bytes,
    // but brings 10.
    const Case cases[] = {
        {Picture{}, PictureFormat::Png},
        {Picture{}, PictureFormat::Jpeg},
        {Picture{65'536, 1, std::vector<unsigned char>(65'536 * 4, 255)}, PictureFormat::Jpeg},
        {Picture{1, 65'536, std::vector<unsigned char>(65'536 * 4, 255)}, PictureFormat::Jpeg},
        {Picture{4, 4, std::vector<unsigned char>(10)}, PictureFormat::Jpeg},
    };
    for (const Case& c : cases) {
        auto bytes = encode_picture(c.picture, c.format);
        ASSERT_FALSE(bytes) << c.picture.width << "x" << c.picture.height;
        EXPECT_FALSE(bytes.error().empty());
    }
    // 65535 is the largest side that fits in 16 bits and must still be accepted.
    EXPECT_TRUE(encode_picture(Picture{65'535, 1, std::vector<unsigned char>(65'535 * 4, 9)}, PictureFormat::Jpeg));
}

// --- kept captures -----------------------------------------------------------------------------

constexpr std::uint64_t kHour = 36'000'000'000;

TEST(RemoveOldCaptures, OnlyListedCopiesOlderThanADayGo) {
    ScratchDir dir("kept");
    // One fixed time serves both for ageing the files and for the clean-up, so the cases on the
    // exact limit don't depend on how long the test runs.
    const std::uint64_t now = file_time_now();
    struct Case {
        std::string name;
        std::int64_t age;  // file-time units before now; negative: in the future
        bool kept_by_us;   // written by keep_capture_file, else by the user
        bool removed;
    };
    // A copy exactly kKeptCaptureLifetime old stays, and one unit more removes it. The copy dated
    // 48 hours ahead guards against an unsigned subtraction that would turn a future time into a
    // huge age.
    const Case cases[] = {
        {"Screenshot 2026-12-09 090503.png", static_cast<std::int64_t>(25 * kHour), true, true},
        {"Screenshot 2026-12-10 090503.png", 0, true, false},
        {"Screenshot 2026-12-09 100000.png", static_cast<std::int64_t>(kKeptCaptureLifetime), true, false},
        {"Screenshot 2026-12-09 100001.png", static_cast<std::int64_t>(kKeptCaptureLifetime) + 1, true, true},
        {"Screenshot 2026-12-12 090503.png", -static_cast<std::int64_t>(48 * kHour), true, false},
        // The folder may be the user's (a Videos folder's Captures): their files stay, however old,
        // also those named as kept copies are (a screenshot tool names them so).
        {"Screenshot 2026-12-01 090503.png", static_cast<std::int64_t>(300 * kHour), false, false},
        {"Screenshot 2026-12-01 090503 (2).png", static_cast<std::int64_t>(300 * kHour), false, false},
        {"Game 2026-12-01 10-10-10.mp4", static_cast<std::int64_t>(300 * kHour), false, false},
        {"holiday.png", static_cast<std::int64_t>(300 * kHour), false, false},
    };
    for (const Case& c : cases) {
        if (c.kept_by_us) {
            // Cuts off the four characters of \".png\", since keep_capture_file takes the stem and
            // adds the extension.
            const std::string stem = c.name.substr(0, c.name.size() - 4);
            auto kept = keep_capture_file(dir.path(), stem, "x");
            ASSERT_TRUE(kept) << kept.error();
            // A numbered name here would mean that the write time below is set on a different
            // file.
            ASSERT_EQ(kept->filename(), path_from_utf8(c.name));
        } else {
            write_file(dir / c.name, "x");
        }
        // The subtraction is done in signed numbers so that a negative age moves the time past
        // now.
        ASSERT_TRUE(set_last_write_time(dir / c.name, static_cast<std::uint64_t>(static_cast<std::int64_t>(now) - c.age)));
    }
    // A folder, 30 hours old and named like a kept copy, must be left alone although both name and
    // age fit.
    std::filesystem::create_directories(dir / "Screenshot 2026-12-01 100000.png");
    ASSERT_TRUE(set_last_write_time(dir / "Screenshot 2026-12-01 100000.png", now - 30 * kHour));

    std::vector<std::string> removed = remove_old_captures(dir.path(), now);
    // Sorting makes the comparison independent of the order in which names are answered.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"Screenshot 2026-12-09 090503.png", "Screenshot 2026-12-09 100001.png"}));
    for (const Case& c : cases) EXPECT_EQ(path_exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(path_exists(dir / "Screenshot 2026-12-01 100000.png"));
    // The list names only the copies still kept.
    EXPECT_EQ(read_file(dir / std::string(kKeptCapturesList)),
              "1 Screenshot 2026-12-10 090503.png\n1 Screenshot 2026-12-09 100000.png\n"
              "1 Screenshot 2026-12-12 090503.png\n");
}

TEST(RemoveOldCaptures, ACopyReplacedByAnotherFileOfItsNameStays) {
    ScratchDir dir("kept");
    const std::uint64_t now = file_time_now();
    auto kept = keep_capture_file(dir.path(), "Screenshot 2026-12-09 090503", "ours");
    ASSERT_TRUE(kept);
    // The user deleted the copy and saved a screenshot of their own under its name.
    write_file(*kept, "the user's screenshot");
    // At 30 hours the file is past the limit, so age alone would remove it. What keeps it is that
    // it no longer matches the copy that was listed.
    ASSERT_TRUE(set_last_write_time(*kept, now - 30 * kHour));
    EXPECT_TRUE(remove_old_captures(dir.path(), now).empty());
    EXPECT_EQ(read_file(*kept), "the user's screenshot");
    // The entry is dropped from the list though the file stays, so the list no longer claims the
    // user's file.
    EXPECT_EQ(read_file(dir / std::string(kKeptCapturesList)), "");
}

TEST(KeptCaptureName, OnlyTheNamesKeptCopiesGet) {
    // A number must run from 2 to 9999 without a leading zero, as the writer counts. The other
    // refusals each break one part of the pattern: letter case, extension, digit count, separator
    // or trailing text.
    const std::pair<std::string_view, bool> cases[] = {
        {"Screenshot 2026-12-10 090503.png", true},
        {"Screenshot 2026-12-10 090503 (2).png", true},
        {"Screenshot 2026-12-10 090503 (9999).png", true},
        {"Screenshot 2026-12-10 090503 (1).png", false},
        {"Screenshot 2026-12-10 090503 (02).png", false},
        {"Screenshot 2026-12-10 090503 (10000).png", false},
        {"Screenshot 2026-12-10 090503 ().png", false},
        {"Screenshot 2026-12-10 090503 (2)x.png", false},
        {"Screenshot 2026-12-10 090503.PNG", false},
        {"Screenshot 2026-12-10 090503.jpg", false},
        {"Screenshot 2026-12-10 09050.png", false},
        {"Screenshot 2026-12-10-090503.png", false},
        {"Screenshot 2026-1a-10 090503.png", false},
        {"screenshot 2026-12-10 090503.png", false},
        {"Recording 2026-12-10 090503.mp4", false},
        {"Screenshot 2026-12-10 090503.png.txt", false},
        {"Screenshot.png", false},
        {"", false},
    };
    for (const auto& [name, kept] : cases) EXPECT_EQ(is_kept_capture_name(name), kept) << name;
    // What the writer names is what the clean-up knows.
    const std::string stem = capture_stem(kScreenshotWord, LocalTime{2026, 12, 10, 9, 5, 3});
    // The stem comes from capture_stem itself, so a change of the name format that the recognizer
    // doesn't follow fails here.
    EXPECT_TRUE(is_kept_capture_name(stem + ".png"));
    EXPECT_TRUE(is_kept_capture_name(stem + " (2).png"));
}

TEST(RemoveOldCaptures, ListingGivesTheWriteTime) {
    ScratchDir dir("kept");
    write_file(dir / "a.png", "x");
    // 90,000 seconds times 10,000,000 units of 100 ns is 25 hours back, far enough to tell the
    // write time from the moment the file was created.
    const std::uint64_t when = file_time_now() - 90'000ull * 10'000'000;
    ASSERT_TRUE(set_last_write_time(dir / "a.png", when));
    auto entries = list_files_with_write_times(dir.path());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "a.png");
    // File systems keep at least 2 s of precision.
    EXPECT_LE((*entries)[0].last_write > when ? (*entries)[0].last_write - when : when - (*entries)[0].last_write,
              20'000'000u);
}

TEST(RemoveOldCaptures, MissingFolderGivesZero) {
    ScratchDir dir("kept");
    // A missing folder gives an empty answer and not an error.
    EXPECT_TRUE(remove_old_captures(dir / "missing", file_time_now()).empty());
}

// A save of the list cut off by the end of the program leaves its temporary: only such files go, a
// user's file of another name and a folder of that name stay.
TEST(RemoveUnfinishedListSaves, OnlyTheListsTemporariesGo) {
    // The accented folder name also takes the clean-up through a path that isn't plain ASCII.
    ScratchDir dir("kept-\xC3\xA9t\xC3\xA9");
    const std::vector<std::string> ours = {"kept-copies.txt.tmp-4242", "kept-copies.txt.tmp-7"};
    // Each name misses the pattern somewhere: no digits after the dash, a letter after the digit,
    // no \".txt\", or another base name. The list itself must stay too.
    const std::vector<std::string> others = {"kept-copies.txt",      "kept-copies.txt.tmp-",  "kept-copies.txt.tmp-1x",
                                             "kept-copies.tmp-12",   "notes.txt.tmp-12",      "Screenshot 2020-01-01 101010.png"};
    for (const std::string& name : ours) write_file(dir / name, "partial");
    for (const std::string& name : others) write_file(dir / name, "mine");
    // The folder's name fits the pattern and it has content, so a recursive delete would be
    // noticed.
    std::filesystem::create_directories(dir / "kept-copies.txt.tmp-9" / "inside");
    std::vector<std::string> removed = remove_unfinished_list_saves(dir.path());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"kept-copies.txt.tmp-4242", "kept-copies.txt.tmp-7"}));
    for (const std::string& name : ours) EXPECT_FALSE(path_exists(dir / name)) << name;
    for (const std::string& name : others) EXPECT_EQ(read_file(dir / name), "mine") << name;
    EXPECT_TRUE(path_exists(dir / "kept-copies.txt.tmp-9" / "inside"));
    EXPECT_TRUE(remove_unfinished_list_saves(dir / "missing").empty());
}

// --- folder settings -----------------------------------------------------------------------------

TEST(CaptureFolder, BlankSettingMeansTheDefaultOtherwiseUnchanged) {
    const auto fallback = [] { return std::filesystem::path("default"); };
    struct Case {
        std::string_view setting;
        std::string expected;
    };
    // Blank covers Unicode spaces as well as ASCII ones. A setting with any other character is
    // used whole, including the spaces around it.
    const Case cases[] = {
        {"", "default"},
        {"   ", "default"},
        {"\t\r\n", "default"},
        {"\xE2\x80\x83\xC2\xA0", "default"},  // em space, no-break space
        {"D", "D"},
        {" D ", " D "},  // used as written, untrimmed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_to_utf8(capture_folder(c.setting, fallback)), c.expected) << c.setting;
        // The same column serves both checks, which works because no setting in the table is
        // itself the word \"default\".
        EXPECT_EQ(is_blank_folder_setting(c.setting), c.expected == "default") << c.setting;
    }
}

}  // namespace
}  // namespace tavrin
