// windows-settings.json in the data folder: loading with its fall-back, and the atomic save.
#include "base/atomic_file.hpp"
#include "core/file_bytes.hpp"
#include "folders/folders.hpp"
#include "prefs/prefs.hpp"

namespace tavrin {

Status<std::string> save_prefs(const Prefs& p, const std::filesystem::path& data_dir) {
    const std::filesystem::path target = join_path(data_dir, kPrefsFileName);
    return write_file_atomic(target, temp_path_appending(target), prefs_to_text(p), FlushMode::no_flush);
}

Prefs load_prefs(const std::filesystem::path& data_dir) {
    auto bytes = read_file_bytes(join_path(data_dir, kPrefsFileName));
    if (!bytes) return normalize_prefs(Prefs{});
    return prefs_from_json(*bytes);
}

}  // namespace tavrin
