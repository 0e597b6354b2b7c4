// What another thread asks the Preview to show: one process-wide slot under a lock of its own,
// which the shell thread fills and the Preview's next frame empties; the newest request wins. Any
// thread.
#pragma once

#include <filesystem>
#include <optional>

#include "base/picture.hpp"
#include "base/geometry.hpp"

namespace tavrin::gui::preview {

struct PreviewRequest {
    std::filesystem::path path;  // the capture file
    Picture picture;             // the capture, or a recording's first frame or placeholder
    PixelRect area;              // virtual-screen pixels; picks the monitor
    bool is_video = false;
};

// Storing drops whatever still waits in the slot.
void store_preview_request(PreviewRequest request);
std::optional<PreviewRequest> take_preview_request();

}  // namespace tavrin::gui::preview
