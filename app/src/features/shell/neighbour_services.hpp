// What the shell calls of the screen capture, the recordings, the capture thumbnail and the
// updater, which live in their own modules.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "features/shell/payload_registry.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

struct ScreenArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// What a finished capture hands to the shell thread for its thumbnail.
struct ThumbnailRequest {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::filesystem::path path;
    ScreenArea area;
    std::uint32_t seconds = 0;  // 0: no thumbnail
    bool is_video = false;
};

// Boxes posted with ShowThumbnail; the shell takes only what was handed over here.
PostedPayloads<ThumbnailRequest>& posted_thumbnails();

// Any thread (Windows only): posts the boxed request to the shell window; dropped when there is
// no shell window or the post fails.
void request_thumbnail(const Core& core, ThumbnailRequest request);

// Windows only.
void start_screenshot(Core& core);
void toggle_recording(Core& core);

// The quit path: asks a running recording to stop and waits for it, at most about 15 s, holding
// the recording slot so that no other recording is stored meanwhile.
void stop_recording_and_wait(Core& core, std::chrono::milliseconds limit = std::chrono::seconds(15));

// Shell thread only.
void show_thumbnail(std::unique_ptr<ThumbnailRequest> request);
bool hide_thumbnail();
// When the shell thread ends: its thumbnail window and state go with it.
void destroy_thumbnail_window();

void auto_check_tick(Core& core);
void check_updates_now(Core& core);
void install_update(Core& core);
UpdateState snapshot_update_state(const Core& core);

}  // namespace tavrin
