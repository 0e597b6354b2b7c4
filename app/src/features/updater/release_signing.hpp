// Making signed release zips in memory, for the self-test and the test release tool: Ed25519 keys made per run,
// detached signatures and zip archives. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavrin {

// An Ed25519 key pair held as its 32-byte seed and 32-byte public key.
struct SigningKey {
    std::string seed;
    std::string public_key;
};

// A fresh key from the system's random source (a new one each call).
SigningKey make_signing_key();
// The key pair of a given 32-byte seed.
SigningKey signing_key_from_seed(std::string_view seed);

// Standard Base64 of the public key (44 characters) and of a signature over `message` (88 characters).
std::string public_key_base64(const SigningKey& key);
std::string sign_base64(const SigningKey& key, std::string_view message);

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    bool encrypted = false;  // traditional zip encryption, for refusal tests
    bool unix_symlink = false;  // made on Unix with the link file type in its attributes
};

// A zip archive with the entries in order; the error is a short text.
Result<std::string, std::string> write_zip(const std::vector<ZipEntry>& entries);

}  // namespace tavrin
