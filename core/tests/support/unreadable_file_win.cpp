/*
 * Creates an empty file and keeps it open with share mode 0, so other attempts to read it fail
 * until release() closes the handle.
 */
#include "support/unreadable_file.hpp"

#include <windows.h>

#include <system_error>

#include "support/files.hpp"

namespace tavrin::testing {

UnreadableFile::UnreadableFile(std::filesystem::path path) : path_(std::move(path)) {
    write_file(path_, "");
    const HANDLE held = CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    // INVALID_HANDLE_VALUE isn't null, so it is kept out of handle_, where null alone means not
    // ready.
    if (held != INVALID_HANDLE_VALUE) handle_ = held;
}

UnreadableFile::~UnreadableFile() { release(); }

bool UnreadableFile::ready() const { return handle_ != nullptr; }

void UnreadableFile::release() {
    if (handle_ == nullptr) return;
    // Closed before the removal, which our own unshared handle would block.
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace tavrin::testing
