#include "gui/preview/preview_request.hpp"

#include <mutex>

namespace tavrin::gui::preview {

namespace {

template <class T>
struct Slot {
    std::mutex lock;
    std::optional<T> value;
};

Slot<PreviewRequest>& request_slot() {
    static Slot<PreviewRequest> slot;
    return slot;
}

template <class T>
void store(Slot<T>& slot, T value) {
    std::optional<T> dropped;  // freed outside the lock: a picture can be large
    {
        std::lock_guard guard(slot.lock);
        dropped = std::exchange(slot.value, std::move(value));
    }
}

template <class T>
std::optional<T> take(Slot<T>& slot) {
    std::lock_guard guard(slot.lock);
    return std::exchange(slot.value, std::nullopt);
}

}  // namespace

void store_preview_request(PreviewRequest request) { store(request_slot(), std::move(request)); }
std::optional<PreviewRequest> take_preview_request() { return take(request_slot()); }

}  // namespace tavrin::gui::preview
