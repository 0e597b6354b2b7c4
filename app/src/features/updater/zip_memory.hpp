// minizip's I/O table over a buffer in memory, for reading a downloaded zip and writing test zips. Any thread;
// one MemoryFile per archive.
#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

struct MemoryFile {
    std::string_view input;  // read mode
    std::string* output = nullptr;  // write mode: grows as the zip is written
    std::uint64_t pos = 0;
};

// The table; the archive is opened with the MemoryFile's address as its "file name".
zlib_filefunc64_def memory_file_functions();

}  // namespace tavrin
