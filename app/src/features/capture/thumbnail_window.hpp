// The capture thumbnail as the shell thread sees it: showing and hiding its window
// (thumbnail_window_win.hpp). A capture worker asks for it with shell_inbox's request_thumbnail.
#pragma once

#include <cstdint>
#include <memory>

#include "features/capture/thumbnail_click.hpp"
#include "state/shared/finished_capture.hpp"

namespace tavrin {

// Shell thread only: shows the capture's thumbnail for `seconds` (0: none). A click that asks for
// the Preview hands the capture to open_in_preview.
void show_thumbnail(std::unique_ptr<FinishedCapture> capture, std::uint32_t seconds, OpenInPreview open_in_preview);
bool hide_thumbnail();
// When the shell thread ends: its thumbnail window and state go with it.
void destroy_thumbnail_window();

}  // namespace tavrin
