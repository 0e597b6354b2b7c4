#include "gui/snapshot/snapshot_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/atomic_file.hpp"
#include "base/picture.hpp"
#include "base/text.hpp"

namespace tavrin::gui {

PixelRect snapshot_window_rect(View view, PixelRect work) {
    std::int32_t width = 920;
    float base = 540;
    switch (view) {
        case View::Settings: width = 1080, base = 760; break;
        case View::Update: width = 1040, base = 400; break;
        case View::Preview: width = 1344, base = 492; break;
        case View::Hidden:
        case View::List: break;
    }
    const float work_h = static_cast<float>(std::int64_t{work.bottom} - work.top);
    const float limit = work_h * 0.5f - 8.0f;
    const float h = 2.0f * std::min(base, limit);
    std::int32_t height = 0;
    if (std::isnan(h) || h <= 0) {
        height = 0;
    } else if (h >= 2147483647.0f) {
        height = std::numeric_limits<std::int32_t>::max();
    } else {
        height = static_cast<std::int32_t>(h);
    }
    return PixelRect{work.left, work.top, work.left + width, work.top + height};
}

std::int64_t snapshot_clock(std::int64_t start_ms) { return start_ms < 0 ? 30'000 : start_ms + 30'000; }

SnapshotRun make_snapshot_run(std::filesystem::path folder, std::int64_t start_ms) {
    SnapshotRun run;
    run.folder = std::move(folder);
    run.clock_ms = snapshot_clock(start_ms);
    return run;
}

namespace {
std::int64_t elapsed(std::int64_t since, std::int64_t now) { return now > since ? now - since : 0; }

SnapshotStep set_up_again(SnapshotRun& run, std::int64_t now_ms) {
    ++run.retries;
    run.phase = snapshot_phase::Shown{now_ms};
    return snapshot_step::SetUp{run.next};
}
}  // namespace

SnapshotStep advance_snapshot(SnapshotRun& run, std::int64_t now_ms, bool in_place) {
    if (run.next >= kSnapshotShots.size()) return snapshot_step::Finish{run.failed->load() ? 1 : 0};
    const SnapshotShot& shot = kSnapshotShots[run.next];
    if (std::holds_alternative<snapshot_phase::Idle>(run.phase)) {
        run.phase = snapshot_phase::Shown{now_ms};
        return snapshot_step::SetUp{run.next};
    }
    if (auto* shown = std::get_if<snapshot_phase::Shown>(&run.phase)) {
        ++shown->frames;
        if (elapsed(shown->at_ms, now_ms) <= kSnapshotSettleMs || shown->frames < kSnapshotSettleFrames)
            return snapshot_step::Wait{};
        // Wine may apply a late configure event of the window's earlier size after the shot's own:
        // set the shot up again rather than picture the wrong size.
        if (!in_place && run.retries < kSnapshotSetUpRetries) return set_up_again(run, now_ms);
        auto state = std::make_shared<std::atomic<PictureState>>(PictureState::Pending);
        run.phase = snapshot_phase::Requested{state, now_ms};
        return snapshot_step::TakePicture{run.folder / path_from_utf8(fmt::format("{}.png", shot.name)), state,
                                          run.retries >= kSnapshotSetUpRetries};
    }
    const auto& requested = std::get<snapshot_phase::Requested>(run.phase);
    const PictureState state = requested.state->load();
    if (state == PictureState::OutOfPlace) return set_up_again(run, now_ms);
    if (state == PictureState::Written) {
        ++run.next;
        run.retries = 0;
        run.phase = snapshot_phase::Idle{};
        return snapshot_step::Wait{};
    }
    if (elapsed(requested.at_ms, now_ms) >= kSnapshotPictureWaitMs) {
        run.failed->store(true);
        ++run.next;
        run.retries = 0;
        run.phase = snapshot_phase::Idle{};
        return snapshot_step::Missing{shot.name};
    }
    return snapshot_step::Wait{};
}

bool snapshot_dark(const SnapshotRun& run) {
    return run.next < kSnapshotShots.size() && kSnapshotShots[run.next].dark;
}

void unpremultiply(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint8_t a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        const float factor = 255.0f / static_cast<float>(a);
        for (std::size_t c = 0; c < 3; ++c) {
            float v = static_cast<float>(rgba[i + c]) * factor + 0.5f;
            if (v > 255.0f) v = 255.0f;
            rgba[i + c] = static_cast<std::uint8_t>(v);
        }
    }
}

std::string snapshot_wrote_line(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
    return fmt::format("snapshot: wrote {} ({}x{})", path_to_utf8(path), w, h);
}

std::string snapshot_failed_line(const std::filesystem::path& path) {
    return fmt::format("snapshot: couldn't write {}", path_to_utf8(path));
}

std::string snapshot_missing_line(std::string_view name) { return fmt::format("snapshot: no picture for {}", name); }

SavedPicture save_snapshot_picture(const std::filesystem::path& path, std::vector<std::uint8_t> rgba,
                                   std::uint32_t width, std::uint32_t height) {
    if (rgba.size() != std::size_t{width} * height * 4 || width == 0 || height == 0)
        return {false, snapshot_failed_line(path)};
    unpremultiply(rgba);
    Picture picture{width, height, std::move(rgba)};
    auto png = encode_png(picture);
    if (!png) return {false, snapshot_failed_line(path)};
    // Made anew: a link or another name of a file at the picture's name is never written through.
    if (!write_file_anew(path, *png, FlushMode::no_flush)) return {false, snapshot_failed_line(path)};
    return {true, snapshot_wrote_line(path, width, height)};
}

}  // namespace tavrin::gui
