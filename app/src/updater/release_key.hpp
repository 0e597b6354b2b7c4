// The Ed25519 public key this build trusts for releases, as 44 characters of standard Base64. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// The key of the maker's releases. Only the public half lives here; the release tool keeps the secret one.
inline constexpr std::string_view kReleasePublicKey = "PLACEHOLDER";

// The key this copy checks downloads with: kReleasePublicKey, unless a test copy had its key slot
// written by the test release tool (tools/test-release.sh).
std::string release_public_key();

}  // namespace tavrin
