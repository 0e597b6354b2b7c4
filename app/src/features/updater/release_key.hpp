// The Ed25519 public key this build trusts for releases, as 44 characters of standard Base64. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// The public half of the maker's release key; the secret half never enters this repository.
inline constexpr std::string_view kReleasePublicKey = "7YSdlPT6QRrRQ0UssSBVT3WaZJ+0lY/67D4UKnkWNSs=";

// The key slot: this marker followed by the 44 key characters, once in the program file. The test release
// tool (tools/test-release.py) writes a per-run key into the slot of a copy of the program under test; the
// program as built holds kReleasePublicKey there. Writing the slot needs write access to the program file,
// which would let anyone replace the program anyway.
inline constexpr std::string_view kReleaseKeySlotMarker = "TAVRIN-RELEASE-KEY-SLOT:";

// The key this copy checks downloads with: the content of the key slot.
std::string release_public_key();

}  // namespace tavrin
