// A whole file on the clipboard, as File Explorer puts a copied file there: CF_HDROP naming the
// file, then "Preferred DropEffect" asking the receiver to copy it, not to move it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pasteboard/formats.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

inline constexpr std::string_view kPreferredDropEffectFormat = "Preferred DropEffect";
inline constexpr std::uint32_t kDropEffectCopy = 1;
inline constexpr std::uint32_t kDropFilesHeaderBytes = 20;

// The CF_HDROP bytes for one file: a DROPFILES header (pFiles 20, no point, wide names), the path
// in UTF-16LE (ill-formed characters as U+FFFD), its terminator and the list's terminator.
std::string drop_files_bytes(const std::filesystem::path& path);

// The two entries, in order; the registered format's id comes from `register_format`. Pure.
std::vector<ClipboardEntry> file_drop_entries_with(const std::filesystem::path& path,
                                                   const FormatRegistrar& register_format);

// The same with the system's id for "Preferred DropEffect". (Windows only.)
std::vector<ClipboardEntry> file_drop_entries(const std::filesystem::path& path);

// Any thread but the shell's: puts the file on the clipboard through the shell window. False when
// the clipboard couldn't be written or there is no shell window. (Windows only.)
bool copy_file_to_clipboard(const Core& core, const std::filesystem::path& path);

}  // namespace tavrin
