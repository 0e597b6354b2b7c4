/*
 * Turns down each download with a Signature error, returns an empty digest and reports no release
 * key as usable.
 */
#include "updater/download_check.hpp"

namespace tavrin {

Status<UpdateError> verify_download(std::string_view, const Manifest&, std::string_view) {
    return err(UpdateError{UpdateErrorKind::Signature, "not built yet"});
}

std::string sha256_hex(std::string_view) { return {}; }

bool release_key_usable(std::string_view) { return false; }

}  // namespace tavrin
