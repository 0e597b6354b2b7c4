// What another thread asks the Preview to show, and how its window is to be placed: one
// process-wide slot each, under a lock of its own; the newest request wins. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/picture.hpp"
#include "features/capture/overlay.hpp"

namespace tavrin::preview {

struct PreviewRequest {
    std::filesystem::path path;  // the capture file
    Picture picture;             // the capture, or a recording's first frame or placeholder
    PixelRect area;              // virtual-screen pixels; picks the monitor
    bool is_video = false;
};

struct PreviewPlacement {
    std::uint32_t width = 0;  // the capture's size in pixels
    std::uint32_t height = 0;
    PixelRect area;
    bool is_video = false;
    std::string title;  // the capture file's name
};

// Storing drops whatever still waits in the slot.
void store_preview_request(PreviewRequest request);
std::optional<PreviewRequest> take_preview_request();
void store_preview_placement(PreviewPlacement placement);
std::optional<PreviewPlacement> take_preview_placement();

// A placement waits for the Preview window.
std::atomic<bool>& preview_open_pending();

}  // namespace tavrin::preview
