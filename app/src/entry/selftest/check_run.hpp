// The self-test's output lines and its tally: group headers, one line per check, the summary.
// Shared by the self-test's groups and the capture test. Any thread, one run per thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct SelfTestTally {
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;

    friend bool operator==(const SelfTestTally&, const SelfTestTally&) = default;
};

// Receives each finished line, line feed included.
using LineWriter = std::function<void(std::string_view line)>;

// A run of checks: its tally and where its lines go.
struct CheckRun {
    SelfTestTally tally;
    LineWriter write;
};

// "-- {title}"
void print_group_header(CheckRun& run, std::string_view title);

// "ok    {text}" or "FAIL  {text} {detail}" (the blank also before an empty detail); counts it.
void report_check(CheckRun& run, std::string_view text, bool passed, std::string_view detail = {});

// "{label}: {passed} passed, {failed} failed"
void print_summary(const LineWriter& write, std::string_view label, const SelfTestTally& tally);

// How FAIL details show values, in plain words.
std::string debug_quoted(std::string_view text);                      // as a JSON string
std::string debug_text_list(std::span<const std::string> texts);       // ["a", "b"]
std::string debug_byte_list(std::span<const std::uint8_t> bytes);      // [1, 2, 3]
std::string debug_optional_text(const std::optional<std::string>& t);  // "x", or nothing

// Component by component, so "D:\x" and "D:/x" name the same folder.
inline bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace tavrin
