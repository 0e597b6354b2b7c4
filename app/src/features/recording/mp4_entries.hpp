// What an MP4 file's sample descriptions say its streams are ("avc1", "mp4a", …), read from its
// "moov" box without touching the media data. The probe uses it where the system's reader hands
// out already-decoded types (Wine's does) and so can't name the codec. Any thread.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::recording {

struct SampleEntries {
    std::string video;  // the first video track's sample entry type, empty when none
    std::string audio;  // the first sound track's
};

// Empty entries when the file can't be read or has no readable "moov".
SampleEntries read_sample_entries(const std::filesystem::path& path);

bool is_h264_entry(const std::string& type);  // "avc1" or "avc3"
bool is_aac_entry(const std::string& type);   // "mp4a"

}  // namespace tavrin::recording
