/*
 * Asks a running recording to stop and waits a bounded time for it, and keeps the one shared store
 * of posted thumbnail requests.
 */
#include "shell/neighbour_services.hpp"

#include <chrono>
#include <thread>


namespace tavrin {

void stop_recording_and_wait(Core& core) {
    const auto handle = core.recording.get();
    if (!handle || handle->finished->load()) return;
    handle->stop->store(true);
    // After 15 seconds the wait gives up, so the caller can go on while `finished` is still false.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!handle->finished->load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PostedPayloads<ThumbnailRequest>& posted_thumbnails() {
    static PostedPayloads<ThumbnailRequest> requests;
    return requests;
}

}  // namespace tavrin
