#include "features/shell/neighbour_services.hpp"

namespace tavrin {

PostedPayloads<ThumbnailRequest>& posted_thumbnails() {
    static PostedPayloads<ThumbnailRequest> requests;
    return requests;
}

}  // namespace tavrin
