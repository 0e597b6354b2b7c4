// The host build has no shell thread and no windows: no thumbnail ever shows.
#include "features/capture/thumbnail_window.hpp"

namespace tavrin {

void show_thumbnail(std::unique_ptr<FinishedCapture>, std::uint32_t, OpenInPreview) {}

bool hide_thumbnail() { return false; }

}  // namespace tavrin
