// The Preview window takes captures once it exists in this program; until then the thumbnail's
// click opens the file itself.
#include "capture/thumbnail_click.hpp"

namespace tavrin {

bool open_capture_in_preview(CaptureForPreview) { return false; }

}  // namespace tavrin
