// Staging a verified program in the Updates folder: "Updates/<version>-<build>/Tavrin Clipboard Manager.exe".
// The manifest isn't signed and its version text may hold any bytes, so the folder name is made of it
// character by character, and the folder must sit directly in the Updates folder. "updates" thread only.
#pragma once

#include <filesystem>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "features/updater/manifest.hpp"

namespace tavrin {

struct StagedProgram {
    std::filesystem::path program;  // the staged program file
    std::string program_sha256;     // of the verified bytes, for the install to compare against
};

// How much of the version text a staging folder's name keeps.
inline constexpr std::size_t kStagingVersionBytes = 64;

// "<version>-<build>", the version text made a plain folder name whatever it holds: ASCII letters,
// digits, ".", "-", "+" and "_" stay, every other byte becomes "_", at most kStagingVersionBytes of
// it are kept, and a "_" goes first unless it begins with a digit (so no separator, drive, stream,
// ".." or name Windows reserves, such as "CON" or "nul.1"). A release version's name is its own
// text ("1.0.3-beta.2-202612150000"). Two texts may share a name; one check stages at a time, and
// the install takes the staged file only while it holds the verified bytes.
std::string staging_folder_name(const Manifest& manifest);

// The version folder inside `updates`, when its parent is `updates` itself.
std::optional<std::filesystem::path> staging_folder(const std::filesystem::path& updates, const Manifest& manifest);

// What remove_staged_program took away.
struct StagedRemoval {
    bool program = false;  // the staged program file
    bool folder = false;   // the version folder, which that left empty

    friend bool operator==(const StagedRemoval&, const StagedRemoval&) = default;
};

// Removes the program staged in a version folder, then the folder when that left it empty. Nothing
// else in it is touched: the program wrote nothing else there. Errors are ignored.
StagedRemoval remove_staged_program(const std::filesystem::path& folder);

// Whether `name` has the shape staging_folder_name gives: "_" or a digit first, then at most
// kStagingVersionBytes of the plain characters, "-" and the build in decimal.
bool is_staging_folder_name(std::string_view name);

// The start's clean-up of the Updates folder, which may be a folder the user keeps other things in
// (CLIPBOARD_MANAGER_CACHE_DIR): in each folder of the staging shape, the staged program goes, and
// then the folder when that left it empty. Nothing else is touched: no other name, no link, nothing
// inside a folder but the program. A linked Updates folder is not entered. Answers what went, as
// names inside `updates`.
std::vector<std::string> remove_staged_programs(const std::filesystem::path& updates);

// Replaceable for tests: how the staged file's version resource is read.
using VersionReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// read_file_version as a VersionReader.
VersionReader read_file_version_reader();

// Checks the program's header, makes the version folder (keeping what else it holds; a link or a file in
// its place is refused), writes the program over one staged earlier, reads its version resource and checks
// it against the manifest. Any failure after that removes the program again, and the folder when that
// leaves it empty. Errors:
// Install (staging_error) for the folder and the write, Archive / Architecture from the checks.
Result<StagedProgram, UpdateError> stage_program(const std::filesystem::path& updates, const Manifest& manifest,
                                                 std::string_view program,
                                                 const VersionReader& read_version = read_file_version_reader());

}  // namespace tavrin
