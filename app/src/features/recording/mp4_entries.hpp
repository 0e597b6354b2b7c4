// What an MP4 file's sample descriptions say its streams are ("avc1", "mp4a", …), read from its
// "moov" box without touching the media data. The probe uses it where the system's reader hands
// out already-decoded types (Wine's does) and so can't name the codec. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrin::recording {

struct SampleEntries {
    std::string video;  // the first video track's sample entry type, empty when none
    std::string audio;  // the first sound track's
    // The object type its "esds" names: "mp4a" holds AAC (0x40) and MP3 (0x6B) alike.
    std::optional<std::uint8_t> audio_object_type;
};

// Empty entries when the file can't be read or has no readable "moov".
SampleEntries read_sample_entries(const std::filesystem::path& path);

bool is_h264_entry(const std::string& type);  // "avc1" or "avc3"
// An "mp4a" sound entry whose "esds" names AAC: object type 0x40 (MPEG-4 audio) or 0x66 to 0x68
// (MPEG-2 AAC). Without a readable "esds" the sound isn't called AAC.
bool is_aac_audio(const SampleEntries& entries);

}  // namespace tavrin::recording
