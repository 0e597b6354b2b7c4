#include "features/updater/release_key.hpp"

namespace tavrin {

namespace {

// Read through volatile so the compiler keeps the bytes in the file instead of folding them into the code.
volatile const char kKeySlot[] = "TAVRIN-RELEASE-KEY-SLOT:7YSdlPT6QRrRQ0UssSBVT3WaZJ+0lY/67D4UKnkWNSs=";

}  // namespace

std::string release_public_key() {
    std::string key;
    for (std::size_t i = kReleaseKeySlotMarker.size(); i + 1 < sizeof kKeySlot; ++i) key.push_back(kKeySlot[i]);
    return key;
}

}  // namespace tavrin
