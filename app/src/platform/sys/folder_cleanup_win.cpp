#include "platform/sys/folder_cleanup.hpp"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/folder_entries.hpp"
#include "base/handles_win.hpp"

namespace tavrin {

namespace {

// GetFullPathNameW, then the extended-length form; none when Windows can't resolve the path.
std::optional<std::wstring> full_extended_path(const std::wstring& path) {
    DWORD capacity = MAX_PATH + 1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::wstring buffer(capacity, L'\0');
        const DWORD n = GetFullPathNameW(path.c_str(), capacity, buffer.data(), nullptr);
        if (n == 0) return std::nullopt;
        if (n < capacity) {
            buffer.resize(n);
            while (buffer.size() > 3 && buffer.back() == L'\\') buffer.pop_back();
            return extended_length_path(buffer);
        }
        capacity = n;  // the size it needs, terminator included
    }
    return std::nullopt;
}

enum class DirectoryKind { missing, link, directory, other };

// Opens `path` without following a link and says what it is. A real directory stays open with
// sharing that refuses deletion, so nobody can swap it for a link while it is being emptied.
// The link test is made twice: on the name (GetFileAttributesW reports the link's own
// attributes) and on the opened handle (in case the name changed in between).
DirectoryKind open_directory(const std::wstring& path, KernelHandle& out) {
    out.reset();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? DirectoryKind::missing
                                                                              : DirectoryKind::other;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return DirectoryKind::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DirectoryKind::other;
    KernelHandle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? DirectoryKind::missing
                                                                              : DirectoryKind::other;
    }
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof(info))) {
        return DirectoryKind::other;
    }
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return DirectoryKind::link;
    if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DirectoryKind::other;
    out = std::move(handle);
    return DirectoryKind::directory;
}

// A link to a folder (junction, directory symlink) goes with RemoveDirectoryW, which removes the
// link and not its target; a link to a file with DeleteFileW. A plain file goes only when it is
// what its name opens (under Wine a host link to a file reads as one, and DeleteFileW would delete
// what it leads to).
bool remove_entry(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return RemoveDirectoryW(path.c_str()) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return DeleteFileW(path.c_str()) != 0;
    return remove_file_only(std::filesystem::path(path));
}

std::wstring child_path(const std::wstring& folder, const wchar_t* name) {
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') path += L'\\';
    path += name;
    return path;
}

// One folder being emptied. A loop over a stack of these rather than recursion: a deep tree
// can't exhaust the thread's stack.
struct Level {
    std::wstring path;
    KernelHandle directory;  // held open until the folder is emptied
    FindHandle search;
    WIN32_FIND_DATAW entry{};
    bool started = false;
};

// The next entry of the level other than "." and ".."; false when there is none (or the
// folder can't be listed).
bool next_entry(Level& level, FolderCleanup& tally) {
    for (;;) {
        if (!level.started) {
            level.started = true;
            const std::wstring pattern = child_path(level.path, L"*");
            level.search = FindHandle(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &level.entry,
                                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
            if (!level.search.valid()) {
                if (GetLastError() != ERROR_FILE_NOT_FOUND) ++tally.failed;
                return false;
            }
        } else if (!FindNextFileW(level.search.get(), &level.entry)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) ++tally.failed;
            return false;
        }
        if (!is_dot_entry(level.entry.cFileName)) return true;
    }
}

}  // namespace

FolderCleanup remove_folder_contents(const std::filesystem::path& folder) {
    FolderCleanup tally;
    const auto root = full_extended_path(folder.native());
    if (!root) {
        ++tally.failed;
        return tally;
    }
    std::vector<Level> stack;
    stack.emplace_back();
    stack.back().path = *root;
    switch (open_directory(*root, stack.back().directory)) {
        case DirectoryKind::missing: return tally;
        case DirectoryKind::directory: break;
        case DirectoryKind::link:
        case DirectoryKind::other: ++tally.failed; return tally;
    }

    while (!stack.empty()) {
        Level& level = stack.back();
        if (!next_entry(level, tally)) {
            // Emptied as far as it goes: close it, then remove it unless it is the kept folder.
            std::wstring path = std::move(level.path);
            stack.pop_back();
            if (!stack.empty()) {
                if (RemoveDirectoryW(path.c_str())) {
                    ++tally.removed;
                } else {
                    ++tally.failed;
                }
            }
            continue;
        }
        std::wstring child = child_path(level.path, level.entry.cFileName);
        const DWORD attributes = level.entry.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            KernelHandle directory;
            switch (open_directory(child, directory)) {
                case DirectoryKind::directory: {
                    Level next;
                    next.path = std::move(child);
                    next.directory = std::move(directory);
                    stack.push_back(std::move(next));  // `level` is not used after this
                    continue;
                }
                case DirectoryKind::missing: continue;  // gone meanwhile
                case DirectoryKind::link: break;       // became a link since it was listed
                case DirectoryKind::other: ++tally.failed; continue;
            }
        }
        if (remove_entry(child, attributes)) {
            ++tally.removed;
        } else {
            ++tally.failed;
        }
    }
    return tally;
}

}  // namespace tavrin
