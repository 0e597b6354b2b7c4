/*
 * Returns default keys and empty strings from the signing calls and an error from write_zip,
 * without reading the arguments.
 */
#include "updater/release_signing.hpp"

namespace tavrin {

SigningKey make_signing_key() { return {}; }
SigningKey signing_key_from_seed(std::string_view) { return {}; }
std::string public_key_base64(const SigningKey&) { return {}; }
std::string sign_base64(const SigningKey&, std::string_view) { return {}; }
Result<std::string, std::string> write_zip(const std::vector<ZipEntry>&) { return err(std::string("not built yet")); }

}  // namespace tavrin
