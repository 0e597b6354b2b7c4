#include "features/updater/staging.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "base/atomic_file.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/updater/download_check.hpp"

namespace tavrin {

VersionReader read_file_version_reader() {
    return [](const std::filesystem::path& path) { return read_file_version(path); };
}

namespace {

bool is_name_digit(char c) { return c >= '0' && c <= '9'; }

// A character a staging folder's name keeps as it is.
bool is_plain_name_char(char c) {
    return is_name_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '+' ||
           c == '_';
}

// A build as fmt writes a 64-bit number: no sign, no leading zero, at most 20 digits.
bool is_build_text(std::string_view text) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text.front() == '0')) return false;
    return std::all_of(text.begin(), text.end(), is_name_digit);
}

}  // namespace

std::string staging_folder_name(const Manifest& manifest) {
    std::string name;
    const std::string_view version = std::string_view(manifest.version).substr(0, kStagingVersionBytes);
    if (version.empty() || !is_name_digit(version.front())) name.push_back('_');
    for (const char c : version) name.push_back(is_plain_name_char(c) ? c : '_');
    return fmt::format("{}-{}", name, manifest.build);
}

bool is_staging_folder_name(std::string_view name) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || !is_build_text(name.substr(dash + 1))) return false;
    const std::string_view head = name.substr(0, dash);
    if (head.empty() || !std::all_of(head.begin(), head.end(), is_plain_name_char)) return false;
    if (is_name_digit(head.front())) return head.size() <= kStagingVersionBytes;
    return head.front() == '_' && head.size() <= kStagingVersionBytes + 1;
}

std::vector<std::string> remove_staged_programs(const std::filesystem::path& updates) {
    std::vector<std::string> removed;
    if (entry_kind(updates) != EntryKind::folder) return removed;
    auto entries = list_folder(updates);
    if (!entries) return removed;
    const std::filesystem::path program_name = path_from_utf8(kProgramFileName);
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != EntryKind::folder || !is_staging_folder_name(entry.name)) continue;
        const StagedRemoval gone = remove_staged_program(updates / path_from_utf8(entry.name));
        if (!gone.program) continue;
        removed.push_back(path_to_utf8(path_from_utf8(entry.name) / program_name));
        if (gone.folder) removed.push_back(entry.name);
    }
    return removed;
}

StagedRemoval remove_staged_program(const std::filesystem::path& folder) {
    StagedRemoval gone;
    gone.program = remove_file_only(folder / path_from_utf8(kProgramFileName));
    // Only a folder that is still a plain one and now empty; remove() refuses one that isn't.
    std::error_code ec;
    gone.folder = entry_kind(folder) == EntryKind::folder && std::filesystem::remove(folder, ec);
    return gone;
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
    // The folder may be there already, and the cache folder may be one the user keeps other things
    // in: only a program staged earlier is replaced, and nothing is written through a link.
    if (const auto kind = entry_kind(*folder); kind && *kind != EntryKind::folder)
        return err(staging_error(fmt::format("{} is in the way", path_to_utf8(*folder))));
    std::error_code made;
    if (!std::filesystem::create_directory(*folder, made) && made) {
        return err(staging_error(error_code_text(made)));
    }
    const auto file = *folder / path_from_utf8(kProgramFileName);
    // A program staged earlier goes; whatever else is at the name (a link to a file of the user's)
    // stays, and the program is made anew, never written through it.
    (void)remove_file_only(file);
    if (const CreateOutcome written = create_new_file(file, program, FlushMode::flush); !written.created) {
        if (written.name_taken) return err(staging_error(fmt::format("{} is in the way", path_to_utf8(file))));
        (void)remove_staged_program(*folder);
        return err(staging_error(written.error_text));
    }
    if (auto checked = check_unpacked_program(program, read_version(file), manifest); !checked) {
        (void)remove_staged_program(*folder);
        return err(std::move(checked).error());
    }
    return StagedProgram{file, sha256_hex(program)};
}

}  // namespace tavrin
