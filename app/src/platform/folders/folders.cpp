#include "platform/folders/folders.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/env.hpp"
#include "base/folder_entries.hpp"
#include "base/fnv.hpp"
#include "base/text.hpp"

namespace tavrin {

// ---- Folders ------------------------------------------------------------------------------

namespace {

std::filesystem::path create_quietly(std::filesystem::path folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path default_app_dir(std::string_view base_var) {
    std::filesystem::path base;
    if (auto value = env_path(base_var)) {
        base = std::move(*value);
    } else {
        base = user_temp_folder();
    }
    return join_path(join_path(base, "Tavrin"), "Clipboard Manager");
}

}  // namespace

std::filesystem::path join_path(const std::filesystem::path& base, std::string_view part) {
    NativeString joined = base.native();
    if (!joined.empty() && !is_path_separator(static_cast<char32_t>(joined.back()))) {
        joined.push_back(std::filesystem::path::preferred_separator);
    }
    joined += path_from_utf8(part).native();
    return std::filesystem::path(std::move(joined));
}

std::filesystem::path app_dir(std::string_view override_var, std::string_view base_var) {
    // Absolute from the moment it is read: the engine's files and the preferences beside them then
    // go to one folder, whichever way each joins its names ("C:" + "x" is "C:x" to one, "C:\x" to
    // another).
    if (auto chosen = env_path(override_var); chosen && !chosen->empty()) return absolute_folder(*chosen);
    return default_app_dir(base_var);
}

void make_folder_variables_absolute() {
    for (const std::string_view name : {kDataDirVar, kCacheDirVar}) {
        // A failure leaves the value as it was: each read still makes it absolute.
        if (auto value = env_path(name); value && !value->empty()) {
            (void)set_env_native(name, absolute_folder(*value).native());
        }
    }
}

std::wstring plain_local_form(std::wstring_view path) {
    const auto separator = [](wchar_t c) { return is_path_separator(static_cast<char32_t>(c)); };
    const auto ascii_lower = [](wchar_t c) { return c < 0x80 ? lower_ascii(static_cast<char>(c)) : '\0'; };
    // "\\?\" and "\\.\" as Windows reads them, with either slash; "\??\" only as the NT name it is.
    const bool device = path.size() >= 4 && separator(path[0]) && separator(path[1]) &&
                        (path[2] == L'?' || path[2] == L'.') && separator(path[3]);
    if (!device && !path.starts_with(L"\\??\\")) return std::wstring(path);
    const std::wstring_view rest = path.substr(4);
    // A drive's folder, its root included ("C:" alone there is the volume, no folder).
    const char drive = rest.empty() ? '\0' : ascii_lower(rest[0]);
    if (rest.size() >= 3 && drive >= 'a' && drive <= 'z' && rest[1] == L':' && separator(rest[2])) {
        return std::wstring(rest);
    }
    if (rest.size() > 4 && ascii_lower(rest[0]) == 'u' && ascii_lower(rest[1]) == 'n' && ascii_lower(rest[2]) == 'c' &&
        separator(rest[3])) {
        return L"\\\\" + std::wstring(rest.substr(4));
    }
    return std::wstring(path);
}

bool data_dir_overridden() {
    const auto value = env_native(kDataDirVar);
    return value && !value->empty();
}

std::filesystem::path default_data_dir() { return default_app_dir("APPDATA"); }

std::filesystem::path data_dir() { return create_quietly(app_dir(kDataDirVar, "APPDATA")); }

std::filesystem::path cache_dir() { return create_quietly(app_dir(kCacheDirVar, "LOCALAPPDATA")); }

std::filesystem::path cache_subdir(std::string_view name) {
    return create_quietly(join_path(cache_dir(), name));
}

std::string instance_name_for_folder(std::string_view folder_utf8) {
    // The trailing 0xFF byte belongs to the id's definition: copies of every version must
    // agree on the id, or two of them could run on one data folder.
    const std::uint64_t hash = Fnv1a64{}.add(folder_utf8).add_byte(0xFF).hash;
    return fmt::format("{}.{}", kInstanceIdBase, hex16(hash));
}

std::string instance_name() {
    if (!data_dir_overridden()) return std::string(kInstanceIdBase);
    const std::string folder = canonical_folder_text(data_dir());
    // The variable may name the default folder itself: a copy started without it runs there under
    // the plain name (every version's), and the two must find each other.
    if (folder == canonical_folder_text(default_data_dir())) return std::string(kInstanceIdBase);
    return instance_name_for_folder(folder);
}

// ---- Log lines ----------------------------------------------------------------------------

std::string format_log_time(const LocalTime& t) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute,
                       t.second);
}

std::string format_log_line(const LocalTime& time, std::string_view message) {
    std::string line = format_log_time(time);
    line.reserve(line.size() + message.size() + 2);
    line += ' ';
    line += message;
    line += '\n';
    return line;
}

std::filesystem::path older_log_path(const std::filesystem::path& file) {
    std::filesystem::path older = file;
    older.replace_extension(path_from_utf8(".old" + path_to_utf8(file.extension())));
    return older;
}

void log_line(std::string_view file_name, std::string_view message) {
    const std::filesystem::path file = join_path(cache_subdir("Logs"), file_name);
    (void)append_to_file(file, format_log_line(local_time_now(), message), kLogFileLimit);
}

std::vector<std::string> logs_left_alone(const std::filesystem::path& logs_folder) {
    std::vector<std::string> names;
    for (const std::string_view name : {kAppLog, kCaptureLog, kUpdatesLog}) {
        const std::filesystem::path file = join_path(logs_folder, name);
        if (entry_kind(file) && !is_plain_file(file)) names.emplace_back(name);
    }
    return names;
}

std::string logs_left_alone_text(const std::vector<std::string>& names, std::string_view folder) {
    const std::string listed = joined_with_and(names);
    if (names.size() == 1) {
        return fmt::format("{} in {} is a link or a file with another name too, not a log of the program's own: it is "
                           "left as it is, and the program writes nothing to it. Remove it, and the program starts a "
                           "new log there.",
                           listed, folder);
    }
    return fmt::format("{} in {} are links or files with other names too, not logs of the program's own: they are "
                       "left as they are, and the program writes nothing to them. Remove them, and the program starts "
                       "new logs there.",
                       listed, folder);
}

}  // namespace tavrin
