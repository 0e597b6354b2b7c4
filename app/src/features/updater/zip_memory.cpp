/*
 * Lets minizip treat a buffer as a file. The archive's "file name" is already the MemoryFile
 * pointer, so opening just hands it back as the stream. Reading, writing, telling and seeking then
 * share its pos, and a set output is used instead of input. Closing frees nothing: the caller
 * keeps the MemoryFile alive as long as the archive.
 */
#include "features/updater/zip_memory.hpp"

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

voidpf open_memory(voidpf, const void* name, int) { return const_cast<void*>(name); }

std::uint64_t size_of(const MemoryFile& f) { return f.output ? f.output->size() : f.input.size(); }

uLong read_memory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& f = *static_cast<MemoryFile*>(stream);
    const std::string_view data = f.output ? std::string_view(*f.output) : f.input;
    if (f.pos >= data.size()) return 0;
    // Short at the end: with 10 bytes left, a request for 64 gets 10.
    const auto n = static_cast<uLong>(std::min<std::uint64_t>(size, data.size() - f.pos));
    std::memcpy(buffer, data.data() + f.pos, n);
    f.pos += n;
    return n;
}

uLong write_memory(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto& f = *static_cast<MemoryFile*>(stream);
    if (f.output == nullptr) return 0;
    // Grows only past the end, so a seek back can patch bytes in place: 4 bytes at pos 14 of 100
    // leave the size at 100.
    if (f.output->size() < f.pos + size) f.output->resize(static_cast<std::size_t>(f.pos + size));
    std::memcpy(f.output->data() + f.pos, buffer, size);
    f.pos += size;
    return size;
}

ZPOS64_T tell_memory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->pos; }

long seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& f = *static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = f.pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = size_of(f); break;
        default: return -1;
    }
    const std::uint64_t to = base + offset;
    // The end itself is allowed, for appending.
    if (to > size_of(f)) return -1;
    f.pos = to;
    return 0;
}

int close_memory(voidpf, voidpf) { return 0; }
int error_memory(voidpf, voidpf) { return 0; }

}  // namespace

zlib_filefunc64_def memory_file_functions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_memory;
    functions.zread_file = read_memory;
    functions.zwrite_file = write_memory;
    functions.ztell64_file = tell_memory;
    functions.zseek64_file = seek_memory;
    functions.zclose_file = close_memory;
    functions.zerror_file = error_memory;
    functions.opaque = nullptr;
    return functions;
}

}  // namespace tavrin
