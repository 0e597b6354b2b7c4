// The capture thumbnail as the capture workers and the shell thread see it: the request a finished
// capture hands over, its way to the shell window, and showing and hiding the window
// (thumbnail_window_win.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/picture.hpp"
#include "features/capture/overlay.hpp"
#include "features/capture/thumbnail_click.hpp"
#include "state/shared/core.hpp"
#include "state/shell_inbox/payload_registry.hpp"

namespace tavrin {

// What a finished capture hands to the shell thread for its thumbnail.
struct ThumbnailRequest {
    Picture picture;
    std::filesystem::path path;
    PixelRect area;
    std::uint32_t seconds = 0;  // 0: no thumbnail
    bool is_video = false;
};

// Boxes posted with ShowThumbnail; the shell takes only what was handed over here.
PostedPayloads<ThumbnailRequest>& posted_thumbnails();

// Any thread (Windows only): posts the boxed request to the shell window; dropped when there is
// no shell window or the post fails.
void request_thumbnail(const Core& core, ThumbnailRequest request);

// Shell thread only. A click that asks for the Preview hands the capture to open_in_preview.
void show_thumbnail(std::unique_ptr<ThumbnailRequest> request, OpenInPreview open_in_preview);
bool hide_thumbnail();
// When the shell thread ends: its thumbnail window and state go with it.
void destroy_thumbnail_window();

}  // namespace tavrin
