// A scratch folder for tests that write files. Any thread; one owner.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::testing {

// A fresh folder below the system's temporary folder, removed again with everything in it at the
// end. Its name holds the process id and a counter, so tests running side by side never share one.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view leaf = "scratch");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string utf8() const;
    // `name` is UTF-8 and may hold separators ("a/b.png").
    std::filesystem::path operator/(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace tavrin::testing
