/*
 * Copies the compiled-in release key into a string the caller owns.
 */
#include "updater/release_key.hpp"

namespace tavrin {

std::string release_public_key() { return std::string(kReleasePublicKey); }

}  // namespace tavrin
