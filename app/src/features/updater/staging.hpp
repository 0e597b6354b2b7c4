// Staging a verified program in the Updates folder: "Updates/<version>-<build>/Tavrin Clipboard Manager.exe".
// The manifest isn't signed, so its version text decides a folder name only after it passed as a sound version,
// and the folder must sit directly in the Updates folder. "updates" thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "features/updater/manifest.hpp"

namespace tavrin {

struct StagedProgram {
    std::filesystem::path program;  // the staged program file
    std::string program_sha256;     // of the verified bytes, for the install to compare against
};

// "<version>-<build>" when the version text is a sound release version; none otherwise.
std::optional<std::string> staging_folder_name(const Manifest& manifest);

// The version folder inside `updates`, when its name is sound and its parent is `updates` itself.
std::optional<std::filesystem::path> staging_folder(const std::filesystem::path& updates, const Manifest& manifest);

// Removes a folder of ours and everything in it without following a link inside it; a folder that is itself a
// link is only unlinked. Errors are ignored; true when nothing is left.
bool remove_staging_folder(const std::filesystem::path& folder);

// Replaceable for tests: how the staged file's version resource is read.
using VersionReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// read_file_version as a VersionReader.
VersionReader read_file_version_reader();

// Checks the program's header, replaces the version folder, writes the program, reads its version resource and
// checks it against the manifest. Any failure after the folder was made removes the folder again. Errors:
// Install (staging_error) for the folder and the write, Archive / Architecture from the checks.
Result<StagedProgram, UpdateError> stage_program(const std::filesystem::path& updates, const Manifest& manifest,
                                                 std::string_view program,
                                                 const VersionReader& read_version = read_file_version_reader());

}  // namespace tavrin
