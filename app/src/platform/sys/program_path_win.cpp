/*
 * Finds the running program's file by giving read_growing_text two Win32 calls: one that fills the
 * buffer and one that explains an answer of 0.
 */
#include "platform/sys/program_path.hpp"

#include <windows.h>

namespace tavrin {

Result<std::filesystem::path, std::uint32_t> program_path() {
    GrowingRead read;
    read.fill = [](wchar_t* buffer, std::uint32_t capacity) -> std::uint32_t {
        return GetModuleFileNameW(nullptr, buffer, capacity);
    };
    read.last_error = [] { return static_cast<std::uint32_t>(GetLastError()); };
    auto text = read_growing_text(read);
    if (!text) return err(text.error());
    return std::filesystem::path(std::move(text).value());
}

}  // namespace tavrin
