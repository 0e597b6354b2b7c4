#include "support/scratch_dir.hpp"

#include <atomic>
#include <system_error>

#include "base/env.hpp"
#include "base/text.hpp"

namespace tavrin::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view leaf) {
    static std::atomic<int> counter{0};
    const std::string name = "tavrin-" + std::to_string(current_process_id()) + "-" + std::to_string(counter++) +
                             "-" + std::string(leaf);
    path_ = fs::temp_directory_path() / path_from_utf8(name);
    // A folder left by an earlier process with the same id would make the test see its files.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScratchDir::utf8() const { return path_to_utf8(path_); }

fs::path ScratchDir::operator/(std::string_view name) const { return path_ / path_from_utf8(name); }

}  // namespace tavrin::testing
