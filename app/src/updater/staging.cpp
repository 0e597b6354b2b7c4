/*
 * Wraps read_file_version in a callable, so stage_program takes its version reader as a parameter.
 * The folder calls return nullopt or false and stage_program returns an error, all without
 * touching the disk.
 */
#include "updater/staging.hpp"

#include "updater/download_check.hpp"

namespace tavrin {

VersionReader read_file_version_reader() {
    return [](const std::filesystem::path& path) { return read_file_version(path); };
}

std::optional<std::string> staging_folder_name(const Manifest&) { return std::nullopt; }

std::optional<std::filesystem::path> staging_folder(const std::filesystem::path&, const Manifest&) {
    return std::nullopt;
}

bool remove_staging_folder(const std::filesystem::path&) { return false; }

Result<StagedProgram, UpdateError> stage_program(const std::filesystem::path&, const Manifest&, std::string_view,
                                                 const VersionReader&) {
    return err(staging_error("not built yet"));
}

}  // namespace tavrin
