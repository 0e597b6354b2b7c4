#include "features/updater/staging.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/atomic_file.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/updater/download_check.hpp"

namespace tavrin {

VersionReader read_file_version_reader() {
    return [](const std::filesystem::path& path) { return read_file_version(path); };
}

std::string staging_folder_name(const Manifest& manifest) {
    std::string name;
    const std::string_view version = std::string_view(manifest.version).substr(0, kStagingVersionBytes);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (version.empty() || !digit(version.front())) name.push_back('_');
    for (const char c : version) {
        const bool plain = digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                           c == '-' || c == '+' || c == '_';
        name.push_back(plain ? c : '_');
    }
    return fmt::format("{}-{}", name, manifest.build);
}

std::optional<std::filesystem::path> staging_folder(const std::filesystem::path& updates, const Manifest& manifest) {
    const std::filesystem::path name = path_from_utf8(staging_folder_name(manifest));
    const std::filesystem::path root = updates.lexically_normal();
    const std::filesystem::path folder = (root / name).lexically_normal();
    if (folder.parent_path() != root || folder.filename() != name) return std::nullopt;
    return folder;
}

Result<StagedProgram, UpdateError> stage_program(const std::filesystem::path& updates, const Manifest& manifest,
                                                 std::string_view program, const VersionReader& read_version) {
    // Nothing that isn't an x64 program reaches the disk.
    if (auto header = check_program_header(program); !header) return err(std::move(header).error());
    const auto folder = staging_folder(updates, manifest);
    if (!folder) return err(staging_error("the release’s version can’t name a folder"));

    std::error_code ignored;
    std::filesystem::create_directories(updates, ignored);
    (void)remove_staging_folder(*folder);
    std::error_code made;
    if (!std::filesystem::create_directory(*folder, made) && made) {
        return err(staging_error(error_code_text(made)));
    }
    const auto file = *folder / path_from_utf8(kProgramFileName);
    if (auto written = write_whole_file(file, program, FlushMode::flush); !written) {
        (void)remove_staging_folder(*folder);
        return err(staging_error(written.error()));
    }
    if (auto checked = check_unpacked_program(program, read_version(file), manifest); !checked) {
        (void)remove_staging_folder(*folder);
        return err(std::move(checked).error());
    }
    return StagedProgram{file, sha256_hex(program)};
}

}  // namespace tavrin
