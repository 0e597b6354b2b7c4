/*
 * Decides whether a downloaded program may be installed and words the error when it may not. The
 * checks read the executable's headers straight from its bytes: first that it is a Windows program
 * for x64, then which Windows version it asks for, or whether its version text matches the
 * manifest. Both public program checks begin with the header check, so a malformed file is
 * rejected before anything else is judged. Offsets come from the file itself and are tested
 * against its size before use.
 */
#include "features/updater/download_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/le_bytes.hpp"
#include "features/updater/update_rules.hpp"

namespace tavrin {

namespace {

UpdateError archive_error(std::string message) { return UpdateError{UpdateErrorKind::Archive, std::move(message)}; }

UpdateError not_a_program_error() {
    return archive_error("The download doesn’t contain a Windows program, so it is not installed.");
}

}  // namespace

UpdateError zip_damaged_error(int) { return zip_damaged_error_text(); }

UpdateError zip_damaged_error_text() {
    return archive_error("The download couldn’t be unpacked: the zip is damaged.");
}

Status<UpdateError> check_program_header(std::string_view program) {
    const auto not_a_program = [] { return err(not_a_program_error()); };
    // The size test comes first because the 4-byte offset of the PE header is read from bytes 60
    // to 63.
    if (program.size() < 64 || program[0] != 'M' || program[1] != 'Z') return not_a_program();
    const std::uint64_t pe = get_u32(program, 60);
    // The sum is 64-bit, so an offset of 0xFFFFFFFF can't wrap to a small number. The 6 bytes are
    // the signature and the machine field.
    if (pe + 6 > program.size()) return not_a_program();
    // The length is given explicitly because the signature contains zero bytes, at which a plain
    // literal would end.
    if (program.substr(static_cast<std::size_t>(pe), 4) != std::string_view("PE\0\0", 4)) return not_a_program();
    // Little-endian: the bytes 0x64, 0x86 give 0x8664. Going through unsigned char keeps 0x86 from
    // being sign-extended.
    const auto machine = static_cast<unsigned>(static_cast<unsigned char>(program[pe + 4])) |
                         static_cast<unsigned>(static_cast<unsigned char>(program[pe + 5])) << 8;
    if (machine != 0x8664) {
        return err(UpdateError{UpdateErrorKind::Architecture,
                               "The downloaded program doesn’t run on x64 Windows, so it is not installed."});
    }
    return ok_unit;
}

std::optional<std::array<std::uint16_t, 2>> program_required_windows(std::string_view program) {
    // The COFF header follows "PE\0\0"; the optional header follows it, and in its PE32+ form holds
    // MajorOperatingSystemVersion at 40 and MajorSubsystemVersion at 48, each with its minor after it.
    constexpr std::size_t kCoffSize = 20;
    constexpr unsigned kPe32Plus = 0x20B;
    constexpr std::size_t kVersionsEnd = 52;
    if (program.size() < 64) return std::nullopt;
    const std::uint64_t pe = get_u32(program, 60);
    const std::uint64_t optional = pe + 4 + kCoffSize;
    if (optional + kVersionsEnd > program.size()) return std::nullopt;
    // The COFF header states the size of the optional header at its offset 16. A shorter one would
    // make the version fields below belong to something else.
    if (get_u16(program, static_cast<std::size_t>(pe + 4 + 16)) < kVersionsEnd) return std::nullopt;
    const auto at = static_cast<std::size_t>(optional);
    if (get_u16(program, at) != kPe32Plus) return std::nullopt;
    const std::array<std::uint16_t, 2> os{static_cast<std::uint16_t>(get_u16(program, at + 40)),
                                          static_cast<std::uint16_t>(get_u16(program, at + 42))};
    const std::array<std::uint16_t, 2> subsystem{static_cast<std::uint16_t>(get_u16(program, at + 48)),
                                                 static_cast<std::uint16_t>(get_u16(program, at + 50))};
    // Arrays compare major first, then minor, so the stricter demand wins: {6, 1} and {10, 0} give
    // {10, 0}.
    return std::max(os, subsystem);
}

Status<UpdateError> check_program_runs_here(std::string_view program, const std::array<std::uint64_t, 3>& running,
                                            const Manifest& manifest) {
    if (auto header = check_program_header(program); !header) return header;
    const auto required = program_required_windows(program);
    // The header is already accepted here, so this catches files whose optional header is cut
    // short or not PE32+.
    if (!required) return err(not_a_program_error());
    if (!windows_older_than(running, {(*required)[0], (*required)[1]})) return ok_unit;
    return err(UpdateError{UpdateErrorKind::System,
                           fmt::format("{} {} needs Windows {}.{} or later.", kProductName,
                                       manifest_text_for_display(manifest.version), (*required)[0], (*required)[1])});
}

// Requires the file's version text to equal the manifest's exactly, in the form "version (build)":
// version 2.1.0 with build 57 expects "2.1.0 (57)". A missing version text is an error of its own.
Status<UpdateError> check_unpacked_program(std::string_view program, const std::optional<std::string>& file_version,
                                           const Manifest& manifest) {
    auto header = check_program_header(program);
    if (!header) return header;
    const std::string expected = fmt::format("{} ({})", manifest.version, manifest.build);
    if (!file_version) {
        return err(archive_error("The downloaded program has no version information, so it is not installed."));
    }
    if (*file_version != expected) {
        // The version text comes from an unsigned manifest and from the file: both are made safe to show.
        return err(archive_error(fmt::format(
            "The downloaded program is version {}, not {} as announced, so it is not installed.",
            manifest_text_for_display(*file_version), manifest_text_for_display(expected))));
    }
    return ok_unit;
}

UpdateError staging_error(std::string_view system_error) {
    return UpdateError{UpdateErrorKind::Install, fmt::format("The update couldn’t be unpacked: {}.", system_error)};
}

}  // namespace tavrin
