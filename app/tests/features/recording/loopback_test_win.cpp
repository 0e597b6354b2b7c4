#include "features/recording/loopback_win.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/handles_com_win.hpp"

namespace tavrin::recording {
namespace {

// Whatever the machine has, opening either works (and then reading never waits) or fails with
// one of the capture's sentences carrying the Windows error, so the recording can go on silent.
TEST(LoopbackCapture, OpensOrSaysWhyNot) {
    ComApartment com(COINIT_MULTITHREADED);
    auto capture = open_audio_capture();
    if (capture.ok()) {
        EXPECT_TRUE(capture->out_rate == 44100 || capture->out_rate == 48000);
        const auto samples = read_audio_packets(*capture);
        EXPECT_EQ(samples.size() % 2, 0u);
        drop_audio_capture(*capture);
        EXPECT_FALSE(capture->client);
        return;
    }
    const std::string& text = capture.error();
    const char* starts[] = {"no sound devices (", "no sound output (", "the sound output can't be opened (",
                            "the sound format is unknown (", "the sound output can't be recorded (",
                            "the sound can't be captured (", "the sound capture didn't start (", "the sound format ("};
    bool known = false;
    for (const char* s : starts) known = known || text.rfind(s, 0) == 0;
    EXPECT_TRUE(known) << text;
    const bool format = text.rfind("the sound format (", 0) == 0 && text.ends_with("isn't supported");
    EXPECT_TRUE(format || (text.back() == ')' && text.find("0x") != std::string::npos)) << text;
}

}  // namespace
}  // namespace tavrin::recording
