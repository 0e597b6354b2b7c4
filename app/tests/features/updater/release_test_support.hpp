// Releases made in memory for the updater tests: a minimal x64 program with a chosen version text, its zip, a
// per-run key, and the manifest that announces them.
#pragma once

#include <string>
#include <string_view>

#include "features/updater/download_check.hpp"
#include "features/updater/manifest.hpp"
#include "features/updater/release_signing.hpp"

namespace tavrin::testing {

// The update site the tests pretend to reach.
inline const std::string kTestSite = "http://127.0.0.1:8765";

// The Windows versions a program's optional header asks for.
struct HeaderWindows {
    unsigned os_major = 6, os_minor = 0;
    unsigned subsystem_major = 6, subsystem_minor = 0;
};

// "MZ", the PE offset 64 at byte 60, "PE\0\0", the machine field and a PE32+ optional header (240
// bytes announced) with its operating-system and subsystem versions; padded to 256 bytes.
inline std::string fake_program(unsigned machine = 0x8664, HeaderWindows windows = {}) {
    std::string bytes(256, '\x01');
    const auto put16 = [&bytes](std::size_t at, unsigned value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes.replace(60, 4, std::string("\x40\0\0\0", 4));
    bytes.replace(64, 4, std::string("PE\0\0", 4));
    put16(68, machine);
    put16(84, 240);     // SizeOfOptionalHeader
    put16(88, 0x20B);   // PE32+
    put16(88 + 40, windows.os_major);
    put16(88 + 42, windows.os_minor);
    put16(88 + 48, windows.subsystem_major);
    put16(88 + 50, windows.subsystem_minor);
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
