/*
 * Hands out libdeflate codec objects that are created on first request and then reused, and limits
 * how much buffer memory stays behind between pictures. Callers borrow raw pointers, so a trim
 * must wait until rows decoded into the buffers are no longer read. The codec objects count
 * neither in the byte total nor towards the trim.
 */
#include "base/picture_scratch.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>

namespace tavrin {

void CompressorFree::operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
void DecompressorFree::operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }

libdeflate_compressor* PictureScratch::compressor(int level) {
    // A change of level frees the previous compressor, so a pointer from an earlier call dies with
    // it. After a failed allocation the next call tries again.
    if (!compressor_ || compressor_level_ != level) {
        compressor_.reset(libdeflate_alloc_compressor(level));
        compressor_level_ = level;
    }
    return compressor_.get();
}

libdeflate_decompressor* PictureScratch::decompressor() {
    if (!decompressor_) decompressor_.reset(libdeflate_alloc_decompressor());
    return decompressor_.get();
}

std::size_t PictureScratch::bytes() const {
    return pixels.bytes() + stream.bytes() + rgba.bytes() + shrunk.bytes() + resampled.bytes() + filtered.bytes() +
           deflated.bytes();
}

void PictureScratch::trim() {
    struct Entry {
        std::size_t bytes;
        void (*release)(PictureScratch&);
    };
    std::array<Entry, 7> entries{{
        {pixels.bytes(), [](PictureScratch& s) { s.pixels.release(); }},
        {stream.bytes(), [](PictureScratch& s) { s.stream.release(); }},
        {rgba.bytes(), [](PictureScratch& s) { s.rgba.release(); }},
        {shrunk.bytes(), [](PictureScratch& s) { s.shrunk.release(); }},
        {resampled.bytes(), [](PictureScratch& s) { s.resampled.release(); }},
        {filtered.bytes(), [](PictureScratch& s) { s.filtered.release(); }},
        {deflated.bytes(), [](PictureScratch& s) { s.deflated.release(); }},
    }};
    std::size_t total = 0;
    for (const Entry& e : entries) total += e.bytes;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bytes > b.bytes; });
    // Largest first, so few buffers go: with 30, 10 and 8 MiB held, dropping the 30 leaves 18,
    // within the 24 kept.
    for (const Entry& e : entries) {
        if (total <= kept_bytes) break;
        e.release(*this);
        total -= e.bytes;
    }
}

}  // namespace tavrin
