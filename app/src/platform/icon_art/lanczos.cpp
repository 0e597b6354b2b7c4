/*
 * Resizes RGBA pictures in two one-dimensional passes, which costs far less than a full
 * two-dimensional kernel per pixel. The weights for each output row and column are worked out once
 * by contributions() and then reused along the whole pass. Pixels are premultiplied on the way in,
 * stay in unclamped floats between the passes, and are divided by alpha and rounded to bytes only
 * at the end.
 */
#include "platform/icon_art/lanczos.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin {

namespace {

constexpr float kRadius = 3.0f;

// At x = 0 the formula would be 0 / 0, so its limit, 1, is returned directly.
float sinc(float x) {
    if (x == 0.0f) return 1.0f;
    const float px = std::numbers::pi_v<float> * x;
    return std::sin(px) / px;
}

// The source samples that make one output sample, with their normalised weights.
struct Contribution {
    // weights[t] belongs to the source sample first + t.
    std::size_t first = 0;
    std::vector<float> weights;
};

// Lists, for each of `dst_n` outputs along one axis, the source samples it reads. Both counts must
// be above 0. Example: 100 to 50 gives ratio 2 and support 6; output 25 has its centre at 51, so
// it reads samples 45 to 56, whose kernel arguments run from -2.75 to 2.75.
std::vector<Contribution> contributions(std::uint32_t src_n, std::uint32_t dst_n) {
    const float ratio = static_cast<float>(src_n) / static_cast<float>(dst_n);
    // Shrinking widens the kernel so that no source sample is skipped, which would cause aliasing.
    // Enlarging keeps it at 1, because a narrower kernel would miss neighbours.
    const float stretch = std::max(ratio, 1.0f);
    const float support = kRadius * stretch;
    std::vector<Contribution> out(dst_n);
    for (std::uint32_t o = 0; o < dst_n; ++o) {
        const float centre = (static_cast<float>(o) + 0.5f) * ratio;  // in source pixel edges
        const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
        const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
        // Samples beyond the picture's edge are dropped, not repeated. `right` is at least left +
        // 1, so every output has one sample or more.
        const std::int64_t left = std::clamp<std::int64_t>(lo, 0, src_n - 1);
        const std::int64_t right = std::clamp<std::int64_t>(hi, left + 1, src_n);
        Contribution& c = out[o];
        c.first = static_cast<std::size_t>(left);
        float sum = 0.0f;
        for (std::int64_t i = left; i < right; ++i) {
            const float w = lanczos3((static_cast<float>(i) + 0.5f - centre) / stretch);
            c.weights.push_back(w);
            sum += w;
        }
        // Dividing by the sum keeps a flat area at its original value, also near the edges where
        // part of the window was cut off.
        if (sum != 0.0f) {
            for (float& w : c.weights) w /= sum;
        } else {
            // Cannot happen for a real kernel window; keep the nearest sample rather than divide by 0.
            std::fill(c.weights.begin(), c.weights.end(), 0.0f);
            const auto nearest = std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), left, right - 1);
            c.weights[static_cast<std::size_t>(nearest - left)] = 1.0f;
        }
    }
    return out;
}

// The kernel has negative lobes, so sums can fall below 0 or rise above 1 near sharp edges.
// Clamping comes before the cast because converting an out-of-range float to a byte is undefined.
std::uint8_t unit_to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f)); }

}  // namespace

float lanczos3(float x) {
    if (std::abs(x) >= kRadius) return 0.0f;
    return sinc(x) * sinc(x / kRadius);
}

std::vector<std::uint8_t> scale_rgba_lanczos3(const std::vector<std::uint8_t>& src, std::uint32_t src_w,
                                              std::uint32_t src_h, std::uint32_t dst_w, std::uint32_t dst_h) {
    const std::size_t src_pixels = static_cast<std::size_t>(src_w) * src_h;
    // Unusable input still gives a buffer of the requested size, all transparent, so the caller
    // can rely on its length.
    if (dst_w == 0 || dst_h == 0 || src_w == 0 || src_h == 0 || src.size() < src_pixels * 4) {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(dst_w) * dst_h * 4, 0);
    }

    // Premultiplied floats.
    std::vector<float> pre(src_pixels * 4);
    // Weighting colour by alpha keeps hidden colours from bleeding in: opaque red averaged equally
    // with fully transparent green gives colour 0.5, 0, 0 and alpha 0.5, which divides back to
    // pure red.
    for (std::size_t i = 0; i < src_pixels; ++i) {
        const float a = static_cast<float>(src[i * 4 + 3]) / 255.0f;
        for (int k = 0; k < 3; ++k) pre[i * 4 + k] = static_cast<float>(src[i * 4 + k]) / 255.0f * a;
        pre[i * 4 + 3] = a;
    }

    // Vertical pass: src_w × dst_h.
    const std::vector<Contribution> rows = contributions(src_h, dst_h);
    // This buffer has the source's width but the target's height, so the horizontal pass must step
    // through its rows by `src_w`.
    std::vector<float> mid(static_cast<std::size_t>(src_w) * dst_h * 4, 0.0f);
    for (std::uint32_t y = 0; y < dst_h; ++y) {
        const Contribution& c = rows[y];
        for (std::uint32_t x = 0; x < src_w; ++x) {
            float* out = &mid[(static_cast<std::size_t>(y) * src_w + x) * 4];
            for (std::size_t t = 0; t < c.weights.size(); ++t) {
                const float* in = &pre[((c.first + t) * src_w + x) * 4];
                for (int k = 0; k < 4; ++k) out[k] += in[k] * c.weights[t];
            }
        }
    }

    // Horizontal pass: dst_w × dst_h, then back to straight alpha bytes.
    const std::vector<Contribution> cols = contributions(src_w, dst_w);
    std::vector<std::uint8_t> result(static_cast<std::size_t>(dst_w) * dst_h * 4, 0);
    for (std::uint32_t y = 0; y < dst_h; ++y) {
        for (std::uint32_t x = 0; x < dst_w; ++x) {
            const Contribution& c = cols[x];
            float acc[4] = {0, 0, 0, 0};
            for (std::size_t t = 0; t < c.weights.size(); ++t) {
                const float* in = &mid[(static_cast<std::size_t>(y) * src_w + c.first + t) * 4];
                for (int k = 0; k < 4; ++k) acc[k] += in[k] * c.weights[t];
            }
            std::uint8_t* px = &result[(static_cast<std::size_t>(y) * dst_w + x) * 4];
            // Overshoot can push alpha outside 0 to 1. A negative sum becomes 0 here and is
            // skipped below, which also avoids dividing by 0; the pixel then keeps the zeros
            // `result` was filled with.
            const float a = std::clamp(acc[3], 0.0f, 1.0f);
            if (a == 0.0f) continue;  // transparent black
            for (int k = 0; k < 3; ++k) px[k] = unit_to_byte(acc[k] / a);
            px[3] = unit_to_byte(a);
        }
    }
    return result;
}

}  // namespace tavrin
