// Working memory of the picture path, kept from one picture to the next: a copy then neither
// zero-fills nor page-faults fresh memory for pixels it overwrites anyway. One user at a time (the
// history store's, under the history lock); a scratch made for one call costs no zero-fill either.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace tavrin {

// Elements whose values are unspecified until written. Growing drops the old contents.
template <class T>
class ScratchBuffer {
public:
    // At least `n` elements, or null when the memory can't be had.
    T* take(std::size_t n) {
        if (n > capacity_ || !data_) {
            data_.reset();
            capacity_ = 0;
            data_.reset(new (std::nothrow) T[n == 0 ? 1 : n]);  // default-initialised: not zeroed
            if (!data_) return nullptr;
            capacity_ = n == 0 ? 1 : n;
        }
        return data_.get();
    }
    std::size_t bytes() const { return capacity_ * sizeof(T); }
    void release() {
        data_.reset();
        capacity_ = 0;
    }

private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const;
};
struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const;
};

class PictureScratch {
public:
    // What stays allocated between pictures: enough for every buffer of a 1920 x 1080 picture.
    static constexpr std::size_t kept_bytes = std::size_t{24} * 1024 * 1024;

    PictureScratch() = default;
    // A copy starts empty: the buffers are working memory, not state.
    PictureScratch(const PictureScratch&) {}
    PictureScratch& operator=(const PictureScratch&) { return *this; }
    PictureScratch(PictureScratch&&) noexcept = default;
    PictureScratch& operator=(PictureScratch&&) noexcept = default;
    ~PictureScratch() = default;

    ScratchBuffer<unsigned char> pixels;     // decoded rows
    ScratchBuffer<unsigned char> stream;     // image data joined from several chunks
    ScratchBuffer<unsigned char> rgba;       // rows widened to RGBA where a step needs them so
    ScratchBuffer<float> shrunk;             // a thumbnail's box reduction
    ScratchBuffer<float> resampled;          // a thumbnail before it is turned back into bytes
    ScratchBuffer<unsigned char> filtered;   // the rows an encode compresses
    ScratchBuffer<unsigned char> deflated;   // what it compresses them to

    // A compressor of `level`, made once; null when it can't be had.
    libdeflate_compressor* compressor(int level);
    libdeflate_decompressor* decompressor();

    // What the buffers hold now.
    std::size_t bytes() const;
    // Lets go of the largest buffers until what is kept is within `kept_bytes`.
    void trim();

private:
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor_;
    int compressor_level_ = 0;
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor_;
};

}  // namespace tavrin
