// The computer's sound for a recording: WASAPI loopback of the default output device, read without
// waiting once per pass of the capture loop. The copy with the test services records the default
// capture endpoint instead (under Wine, a PulseAudio null sink's monitor), since Wine's loopback
// can't be opened. Recording thread only (COM for the multithreaded apartment).
#pragma once

#include <windows.h>
#include <audioclient.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handles_com_win.hpp"
#include "base/result.hpp"
#include "features/recording/sound.hpp"
#include "features/recording/sound_pump.hpp"

namespace tavrin::recording {

// Where the sound is taken: true, the default output device through loopback, in the program we ship
// (sound_endpoint_win.cpp); false, the default capture endpoint, in the copy with the test services
// (test_backends/sound_endpoint_win.cpp, whose object replaces the shipped one).
bool sound_through_loopback();

struct AudioCapture {
    ComPtr<IAudioClient> client;
    ComPtr<IAudioCaptureClient> capture;
    MixFormat format;       // channels, bits, float and the mix rate
    std::uint32_t out_rate = 48000;

    AudioCapture() = default;
    AudioCapture(AudioCapture&&) = default;
    AudioCapture& operator=(AudioCapture&&) = default;
    ~AudioCapture();  // stops the client
};

// Opens and starts the capture; the error is a sentence for capture.log.
Result<AudioCapture, std::string> open_audio_capture();

// Every packet that is ready, as stereo at the mix rate (possibly none). Never waits.
std::vector<std::int16_t> read_audio_packets(AudioCapture& capture);

// One pass of the pump with what the capture has; a failed write comes back for the log.
Status<WindowsError> feed_sound(AudioCapture& capture, Mp4Writer& writer, SoundPump& pump, double elapsed_s);

// Stops the client and releases both interfaces (as the destructor does, but at a chosen point).
void drop_audio_capture(AudioCapture& capture);

}  // namespace tavrin::recording
