// The one program file out of a release zip in memory, through minizip.
#include <minizip/unzip.h>

#include <fmt/format.h>

#include <memory>

#include "base/le_bytes.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/zip_memory.hpp"

namespace tavrin {

namespace {

UpdateError not_exactly_error() {
    return UpdateError{UpdateErrorKind::Archive,
                       fmt::format("The download doesn’t contain exactly {}, so it is not installed.",
                                   kProgramFileName)};
}

struct UnzipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using UnzipOwner = std::unique_ptr<void, UnzipCloser>;

struct EntryCloser {
    void operator()(void* zip) const { unzCloseCurrentFile(zip); }
};
using OpenEntry = std::unique_ptr<void, EntryCloser>;

// minizip refuses to open an archive without entries; that one is "not exactly the program", not damaged.
bool is_empty_archive(std::string_view zip) {
    constexpr std::size_t kRecord = 22;
    if (zip.size() < kRecord) return false;
    const std::size_t lowest = zip.size() > kRecord + 0xFFFF ? zip.size() - kRecord - 0xFFFF : 0;
    for (std::size_t at = zip.size() - kRecord + 1; at-- > lowest;) {
        if (zip.substr(at, 4) != std::string_view("PK\x05\x06", 4)) continue;
        // This record, its comment reaching exactly to the end, and no entry on any disk.
        if (at + kRecord + get_u16(zip, at + 20) != zip.size()) continue;
        return get_u16(zip, at + 8) == 0 && get_u16(zip, at + 10) == 0;
    }
    return false;
}

// An entry made on Unix whose file type is a symbolic link.
bool is_unix_link(const unz_file_info64& info) {
    constexpr unsigned kUnix = 3;
    constexpr uLong kLinkType = 0xA000;
    return (info.version >> 8) == kUnix && ((info.external_fa >> 16) & kLinkType) == kLinkType;
}

}  // namespace

Result<std::string, UpdateError> unpack_program(std::string_view zip) {
    MemoryFile file{zip, nullptr, 0};
    zlib_filefunc64_def functions = memory_file_functions();
    UnzipOwner archive(unzOpen2_64(&file, &functions));
    if (!archive) return err(is_empty_archive(zip) ? not_exactly_error() : zip_damaged_error_text());

    unz_global_info64 global{};
    if (const int rc = unzGetGlobalInfo64(archive.get(), &global); rc != UNZ_OK) return err(zip_damaged_error(rc));
    if (global.number_entry != 1) return err(not_exactly_error());
    if (const int rc = unzGoToFirstFile(archive.get()); rc != UNZ_OK) return err(zip_damaged_error(rc));

    unz_file_info64 info{};
    char name[512] = {};
    if (const int rc = unzGetCurrentFileInfo64(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0);
        rc != UNZ_OK) {
        return err(zip_damaged_error(rc));
    }
    // minizip would hand out an encrypted entry's raw bytes; refuse it, and methods other than stored and deflate.
    if ((info.flag & 1) != 0 || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
        return err(zip_damaged_error_text());
    }
    if (const int rc = unzOpenCurrentFile(archive.get()); rc != UNZ_OK) return err(zip_damaged_error(rc));
    OpenEntry entry(archive.get());

    const std::string_view entry_name(name, std::min<std::size_t>(info.size_filename, sizeof name));
    if (info.size_filename != kProgramFileName.size() || entry_name != kProgramFileName || is_unix_link(info)) {
        return err(not_exactly_error());
    }
    if (info.uncompressed_size > kMaxProgramSize) return err(zip_damaged_error_text());

    // Reserved once for the declared size and the one byte that proves an entry longer than declared:
    // the buffer never grows, so a lying entry can't make it double.
    const std::uint64_t bound = info.uncompressed_size + 1;
    std::string program;
    program.reserve(static_cast<std::size_t>(bound));
    char chunk[64 * 1024];
    while (program.size() < bound) {
        const auto want = static_cast<unsigned>(std::min<std::uint64_t>(sizeof chunk, bound - program.size()));
        const int got = unzReadCurrentFile(archive.get(), chunk, want);
        if (got < 0) return err(zip_damaged_error(got));
        if (got == 0) break;
        program.append(chunk, static_cast<std::size_t>(got));
    }
    if (program.size() != info.uncompressed_size) return err(zip_damaged_error_text());
    // Closing checks the CRC of what was read.
    if (const int rc = unzCloseCurrentFile(entry.release()); rc != UNZ_OK) return err(zip_damaged_error(rc));
    return program;
}

}  // namespace tavrin
