#include "features/updater/download_check.hpp"

namespace tavrin {

// Version resources are a Windows matter; the portable build never stages a program.
std::optional<std::string> read_file_version(const std::filesystem::path&) { return std::nullopt; }

}  // namespace tavrin
