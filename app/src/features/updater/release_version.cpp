/*
 * Parses dotted version texts into numbers and orders releases. Both parsers cut the text with
 * split_dots and convert pieces with read_digits, refusing the whole text when one piece fails.
 * Comparison works on parsed values, going on to the pre-release text only when all three numbers
 * are equal.
 */
#include "features/updater/release_version.hpp"

#include <limits>

namespace tavrin {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits at every dot.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // The rest after the last dot is a piece even when empty: "1." gives "1" and "", and an
        // empty text gives one empty piece, which read_digits refuses.
        if (dot == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

std::optional<std::uint64_t> read_digits(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (!is_digit(c)) return std::nullopt;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying, so the value can't wrap. With 1844674407370955161 read so
        // far, a final 5 just reaches the 64-bit maximum, while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

int compare_pre(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t a_end = i;
            while (a_end < a.size() && is_digit(a[a_end])) ++a_end;
            std::size_t b_end = j;
            while (b_end < b.size() && is_digit(b[b_end])) ++b_end;
            // Leading zeros are skipped, but one digit stays, so "00" compares as "0".
            std::size_t a_start = i;
            while (a_start + 1 < a_end && a[a_start] == '0') ++a_start;
            std::size_t b_start = j;
            while (b_start + 1 < b_end && b[b_start] == '0') ++b_start;
            std::string_view run_a = a.substr(a_start, a_end - a_start);
            std::string_view run_b = b.substr(b_start, b_end - b_start);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order as text. No conversion means no overflow: "2" against "10" is decided by
            // length.
            if (run_a.size() != run_b.size()) return run_a.size() < run_b.size() ? -1 : 1;
            if (int c = run_a.compare(run_b); c != 0) return c < 0 ? -1 : 1;
            i = a_end;
            j = b_end;
            continue;
        }
        // Unsigned, so that bytes from 0x80 up sort above ASCII whether or not char is signed.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // With everything before equal, the longer text orders higher: "rc" comes before "rc1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

std::optional<ReleaseVersion> parse_version(std::string_view text) {
    std::string_view main_part = text;
    std::optional<std::string> pre;
    // Cut off before splitting, so dots in the pre-release text don't count as pieces:
    // "1.0.0-beta.2" still has three.
    if (std::size_t hyphen = text.find('-'); hyphen != std::string_view::npos) {
        main_part = text.substr(0, hyphen);
        std::string_view rest = text.substr(hyphen + 1);
        if (rest.empty()) return std::nullopt;
        pre = std::string(rest);
    }
    std::vector<std::string_view> pieces = split_dots(main_part);
    if (pieces.size() != 3) return std::nullopt;
    std::uint64_t numbers[3] = {};
    for (std::size_t k = 0; k < 3; ++k) {
        if (pieces[k].size() > 9) return std::nullopt;
        std::optional<std::uint64_t> n = read_digits(pieces[k]);
        if (!n) return std::nullopt;
        numbers[k] = *n;
    }
    return ReleaseVersion{numbers[0], numbers[1], numbers[2], std::move(pre)};
}

// A result of 0 isn't the same as ==: pre-releases "beta.01" and "beta.1" tie here, yet the
// structs differ.
int compare_versions(const ReleaseVersion& first, const ReleaseVersion& second) {
    if (int c = compare_numbers(first.major, second.major); c != 0) return c;
    if (int c = compare_numbers(first.minor, second.minor); c != 0) return c;
    if (int c = compare_numbers(first.patch, second.patch); c != 0) return c;
    if (!first.pre && !second.pre) return 0;
    if (!first.pre) return 1;
    if (!second.pre) return -1;
    return compare_pre(*first.pre, *second.pre);
}

// Returns as many numbers as were written, without padding: "10" gives one value, "10.0.19041"
// three.
std::optional<std::vector<std::uint64_t>> parse_windows_version(std::string_view text) {
    std::vector<std::string_view> pieces = split_dots(text);
    if (pieces.size() > 3) return std::nullopt;
    std::vector<std::uint64_t> values;
    for (std::string_view piece : pieces) {
        std::optional<std::uint64_t> n = read_digits(piece);
        if (!n) return std::nullopt;
        values.push_back(*n);
    }
    return values;
}

}  // namespace tavrin
