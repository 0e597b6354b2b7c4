/*
 * Picks a click's action by tests whose order matters: the close button wins over everything else,
 * and a capture without a path never reaches the Preview.
 */
#include "features/capture/thumbnail_click.hpp"

namespace tavrin {

ThumbnailClickAction thumbnail_click_action(const PixelRect& close_rect, std::int32_t x, std::int32_t y,
                                            bool path_empty, bool can_preview, bool has_picture) {
    if (close_rect.contains(x, y)) return ThumbnailClickAction::close;
    if (path_empty) return ThumbnailClickAction::nothing;
    if (can_preview && has_picture) return ThumbnailClickAction::preview;
    return ThumbnailClickAction::open_file;
}

}  // namespace tavrin
