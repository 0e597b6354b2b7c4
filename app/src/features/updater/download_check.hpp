// Whether downloaded bytes may become the next program: size, SHA-256 and the Ed25519 signature of the
// zip, the one program file inside it, and the program's header and version resource. Runs on the
// "updates" thread and in the self-test; shares nothing and takes no locks. Only read_file_version touches
// the file system.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "features/updater/manifest.hpp"
#include "platform/version/product.hpp"

namespace tavrin {

// The one file a release zip holds, at its top level, is kProgramFileName (product.hpp).
// Longest program the updater unpacks; it is read through a bound one byte larger.
inline constexpr std::uint64_t kMaxProgramSize = 536'870'912;

// Size, then checksum, then a usable key, then the signature over the whole zip; the first failure is the
// answer (kinds Size, Checksum, Signature).
Status<UpdateError> verify_download(std::string_view zip, const Manifest& manifest, std::string_view release_key);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// Standard padded Base64 of 32 bytes (white space at either end allowed) that decode to a curve point of
// large order.
bool release_key_usable(std::string_view key);

// The bytes of the one program file in the zip, or an Archive error.
Result<std::string, UpdateError> unpack_program(std::string_view zip);

// "The download couldn’t be unpacked: the zip is damaged."; the reader's error code is dropped.
UpdateError zip_damaged_error(int reader_error);
UpdateError zip_damaged_error_text();

// Header only: a PE file for x64 (kinds Archive, Architecture). Checked before anything is written.
Status<UpdateError> check_program_header(std::string_view program);

// The Windows a program's own header asks for: the higher of its operating-system and subsystem
// versions (major, minor); none when the optional header can't be read.
std::optional<std::array<std::uint16_t, 2>> program_required_windows(std::string_view program);

// The manifest's minimum Windows isn't signed, so the signed program's own header decides too: a
// release that wouldn't start on the running Windows (major, minor, build) is refused before it is
// staged (kind System), so an install never leaves nothing that runs. Also checks the header.
Status<UpdateError> check_program_runs_here(std::string_view program, const std::array<std::uint64_t, 3>& running,
                                            const Manifest& manifest);

// The header, then the FileVersion "<version> (<build>)" of the manifest (kinds Archive, Architecture).
Status<UpdateError> check_unpacked_program(std::string_view program, const std::optional<std::string>& file_version,
                                           const Manifest& manifest);

// FileVersion of the US English / Unicode string block, trailing NULs removed; none when the file has no
// such value or can't be read. (Always none outside Windows.)
std::optional<std::string> read_file_version(const std::filesystem::path& path);

// "The update couldn’t be unpacked: {}." with the system's text for the failed folder or file write.
UpdateError staging_error(std::string_view system_error);

// ---- The release key ----------------------------------------------------------------------
// The Ed25519 public key this build trusts for releases, as 44 characters of standard Base64. Any thread.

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
