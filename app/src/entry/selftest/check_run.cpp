/*
 * Counts the results of checks and formats their lines, and turns values into text for failure
 * details. A result is added to the run's tally before its line is written, so a run without a
 * writer still counts. The summary takes a tally and a writer of its own and needs no run.
 */
#include "entry/selftest/check_run.hpp"

#include <fmt/format.h>

#include "base/json.hpp"

namespace tavrin {

void print_group_header(CheckRun& run, std::string_view title) {
    if (run.write) run.write(fmt::format("-- {}\n", title));
}

void report_check(CheckRun& run, std::string_view text, bool passed, std::string_view detail) {
    if (passed) {
        ++run.tally.passed;
        if (run.write) run.write(fmt::format("ok    {}\n", text));
    } else {
        ++run.tally.failed;
        if (run.write) run.write(fmt::format("FAIL  {} {}\n", text, detail));
    }
}

void print_summary(const LineWriter& write, std::string_view label, const SelfTestTally& tally) {
    if (write) write(fmt::format("{}: {} passed, {} failed\n", label, tally.passed, tally.failed));
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    json::append_string(out, text);
    return out;
}

// The separator goes before each entry but the first, so an empty list gives "[]".
std::string debug_text_list(std::span<const std::string> texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += debug_quoted(texts[i]);
    }
    return out + "]";
}

std::string debug_byte_list(std::span<const std::uint8_t> bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(bytes[i]);
    }
    return out + "]";
}

// The bare word can't be mistaken for a text "nothing", which would appear in quotes.
std::string debug_optional_text(const std::optional<std::string>& t) {
    return t ? debug_quoted(*t) : std::string("nothing");
}

}  // namespace tavrin
