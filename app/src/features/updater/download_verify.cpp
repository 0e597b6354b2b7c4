// Size, SHA-256 and the Ed25519 signature of a download, through libsodium.
#include <sodium.h>

#include <fmt/format.h>

#include <array>
#include <mutex>

#include "base/base64.hpp"
#include "base/text.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/sodium_use.hpp"
#include "features/updater/update_rules.hpp"

namespace tavrin {

namespace {

UpdateError not_signed_error() {
    return UpdateError{UpdateErrorKind::Signature,
                       fmt::format("The download isn’t signed with the {} release key, so it is not installed.",
                                   kProductName)};
}

// Exactly `expected_bytes` bytes in canonical padded Base64, white space at either end allowed: the
// decoder the manifest's rules read the signature with (base64_decode), after the trim.
std::optional<std::string> decode_base64_of_size(std::string_view text, std::size_t expected_bytes) {
    std::optional<std::string> bytes = base64_decode(trim_white_space(text));
    if (bytes && bytes->size() != expected_bytes) bytes.reset();
    return bytes;
}

}  // namespace

void ensure_sodium() {
    static std::once_flag once;
    // sodium_init only fails when the system has no random source; verification needs none.
    std::call_once(once, [] {
        if (sodium_init() < 0) return;
    });
}

std::string sha256_hex(std::string_view bytes) {
    ensure_sodium();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (unsigned char b : digest) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

bool release_key_usable(std::string_view key) {
    const auto bytes = decode_base64_of_size(key, crypto_sign_PUBLICKEYBYTES);
    // A canonical encoding of a point on the curve, in the main subgroup and not of small order.
    return bytes && crypto_core_ed25519_is_valid_point(reinterpret_cast<const unsigned char*>(bytes->data())) == 1;
}

Status<UpdateError> verify_download(std::string_view zip, const Manifest& manifest, std::string_view release_key) {
    if (zip.size() != manifest.size) {
        return err(UpdateError{UpdateErrorKind::Size,
                               fmt::format("The download has {} bytes instead of {}, so it is not installed.",
                                           zip.size(), manifest.size)});
    }
    std::string announced = manifest.sha256;
    for (char& c : announced) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (sha256_hex(zip) != announced) {
        return err(UpdateError{UpdateErrorKind::Checksum,
                               "The download’s checksum doesn’t match the release information: it was changed or "
                               "damaged on the way, so it is not installed."});
    }
    if (!release_key_usable(release_key)) {
        return err(UpdateError{
            UpdateErrorKind::Signature,
            fmt::format("This copy of {} has no key to check updates with. Download the new version from {}.",
                        kProductName, kBuiltInSiteHost)});
    }
    const auto signature = decode_base64_of_size(manifest.signature, crypto_sign_BYTES);
    const auto key = decode_base64_of_size(release_key, crypto_sign_PUBLICKEYBYTES);
    if (!signature || !key) return err(not_signed_error());
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(zip.data()), zip.size(),
                                    reinterpret_cast<const unsigned char*>(key->data())) != 0) {
        return err(not_signed_error());
    }
    return ok_unit;
}

// ---- The release key ----------------------------------------------------------------------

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
