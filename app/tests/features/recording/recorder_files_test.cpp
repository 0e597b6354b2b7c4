// The recorder's claim on its file: the writer opens on the file claimed under a free name, the
// software encoder's second attempt writes over that same file, and only the recorder's own file
// is removed when both attempts fail.
#include "features/recording/recorder_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

using testing::path_exists;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

constexpr WindowsError kNoHardware{static_cast<std::int32_t>(0xC00D5212)};  // MF_E_TOPO_CODEC_NOT_FOUND
constexpr WindowsError kRefused{static_cast<std::int32_t>(0x80004005)};     // E_FAIL

class NullSink : public MediaSink {
public:
    Status<WindowsError> write_sample(std::uint32_t, std::span<const std::uint8_t>, std::int64_t, std::int64_t) override {
        return ok_unit;
    }
    Status<WindowsError> finalize() override { return ok_unit; }
};

// The writer opens on the claimed name; the hardware attempt leaves what the sink writer had
// written by then, the software attempt writes over it. A file of the user's sits under the
// wanted name all along.
TEST(ClaimedWriter, TheClaimHoldsThroughTheSoftwareAttempt) {
    struct Case {
        const char* name;
        bool hardware_works;
        bool software_works;
        std::vector<std::string> attempts;  // "hardware"/"software", with what the claimed file held then
        std::string log;
        std::string error;
        bool claimed_left;
    };
    const std::string refused_log =
        "hardware encoder refused (" + windows_error_text(kNoHardware) + "); using Windows' software encoder";
    const std::vector<Case> cases{
        {"the hardware encoder", true, false, {"hardware: (empty)"}, "", "", true},
        {"the software encoder after a refusal", false, true, {"hardware: (empty)", "software: half a header"}, refused_log,
         "", true},
        // The user reads a sentence; the system's words and code are in the log.
        {"neither", false, false, {"hardware: (empty)", "software: half a header"},
         refused_log + "\n" + "the video can't be written: " + windows_error_text(kRefused),
         "The video can't be written.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("claimed-writer");
        write_file(dir / "Screen Recording.mp4", "the user's own file");
        Result<std::filesystem::path, std::string> claimed = claim_recording_file(dir / "Screen Recording.mp4");
        ASSERT_TRUE(claimed.ok()) << claimed.error();
        ASSERT_EQ(claimed.value(), dir / "Screen Recording (2).mp4");
        const std::filesystem::path path = claimed.value();

        std::vector<std::string> attempts;
        std::string log;
        WriterAttempts steps;
        steps.create = [&](bool hardware) -> Result<Mp4Writer, WindowsError> {
            std::string held = "(missing)";
            if (path_exists(path)) held = read_file(path).empty() ? "(empty)" : read_file(path);
            attempts.push_back(std::string(hardware ? "hardware: " : "software: ") + held);
            write_file(path, "half a header");  // as a sink writer that got as far as creating its file
            if (hardware ? !c.hardware_works : !c.software_works) return err(hardware ? kNoHardware : kRefused);
            Mp4Writer w;
            w.writer = std::make_unique<NullSink>();
            w.hardware = hardware;
            return w;
        };
        steps.log = [&](std::string_view line) { log += (log.empty() ? "" : "\n") + std::string(line); };
        Result<Mp4Writer, std::string> writer = open_claimed_writer(path, steps);

        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(writer.ok() ? "" : writer.error(), c.error);
        if (writer.ok()) {
            EXPECT_EQ(writer.value().hardware, c.hardware_works);
        }
        EXPECT_EQ(path_exists(path), c.claimed_left);
        EXPECT_EQ(read_file(dir / "Screen Recording.mp4"), "the user's own file");
    }
}

}  // namespace
}  // namespace tavrin::recording
