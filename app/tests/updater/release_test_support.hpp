// Releases made in memory for the updater tests: a minimal x64 program with a chosen version text, its zip, a
// per-run key, and the manifest that announces them.
#pragma once

#include <string>
#include <string_view>

#include "updater/download_check.hpp"
#include "updater/manifest.hpp"
#include "updater/release_signing.hpp"

namespace tavrin::testing {

// "MZ", the PE offset 64 at byte 60, "PE\0\0" and the machine field; padded to 256 bytes.
inline std::string fake_program(unsigned machine = 0x8664) {
    std::string bytes(256, '\x01');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes.replace(60, 4, std::string("\x40\0\0\0", 4));
    bytes.replace(64, 4, std::string("PE\0\0", 4));
    bytes[68] = static_cast<char>(machine & 0xFF);
    bytes[69] = static_cast<char>(machine >> 8);
    return bytes;
}

struct SignedRelease {
    SigningKey key;
    std::string zip;
    Manifest manifest;
};

inline Manifest manifest_for(std::string_view zip, const SigningKey& key) {
    Manifest m;
    m.app = "ClipboardManager";
    m.version = "1.0.3";
    m.build = 202612150000;
    m.minimum_system_version = "10.0.19041";
    m.architectures = {"x64"};
    m.url = "/apps/tavrin-clipboard-manager-windows/1.0.3/tavrin-clipboard-manager-windows-1.0.3.zip";
    m.size = zip.size();
    m.sha256 = sha256_hex(zip);
    m.signature = sign_base64(key, zip);
    return m;
}

inline SignedRelease signed_release(std::string program = fake_program()) {
    SignedRelease r;
    r.key = make_signing_key();
    r.zip = write_zip({ZipEntry{std::string(kProgramFileName), std::move(program)}}).value();
    r.manifest = manifest_for(r.zip, r.key);
    return r;
}

}  // namespace tavrin::testing
