#include "state/engine_client/item_text.hpp"

#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"

namespace tavrin {

namespace {

constexpr std::string_view kImageTitle = "Image";
constexpr std::string_view kLineJoin = " \u23CE ";
constexpr std::string_view kSubtitleJoin = "  \u00B7  ";

bool is_image(const ClipItem& item) { return item.kind == "image"; }

// Lines split at LF; a CR before the LF belongs to the ending. A trailing LF adds no line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace

std::string item_title(const ClipItem& item) {
    if (is_image(item)) return std::string(kImageTitle);
    std::string title;
    bool first = true;
    for (std::string_view line : split_lines(item.preview)) {
        line = trim_white_space(line);
        if (line.empty()) continue;
        if (!first) title += kLineJoin;
        title += line;
        first = false;
    }
    for (char& c : title) {
        if (c == '\t') c = ' ';
    }
    return title;
}

std::string menu_title(const ClipItem& item) {
    if (is_image(item)) return std::string(kImageTitle);
    std::string title = item_title(item);
    if (count_scalars(title) <= kMenuTitleMaxChars) return title;
    std::string cut(cut_to_scalars(title, kMenuTitleMaxChars - 1));
    cut += "\u2026";
    return cut;
}

std::string count_label(std::uint64_t count, std::string_view singular) {
    if (count == 1) return fmt::format("1 {}", singular);
    return fmt::format("{} {}s", count, singular);
}

std::string age_text(std::int64_t then_ms, std::int64_t now_ms) {
    // A time in the future is "now". The difference of two in-order values fits unsigned 64 bits.
    if (then_ms >= now_ms) return "now";
    const std::uint64_t d = static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(then_ms);
    const std::uint64_t s = d / 1000;
    if (d < 60'000) return "now";
    if (d < 3'600'000) return fmt::format("{} min", s / 60);
    if (d < 86'400'000) return fmt::format("{} h", s / 3'600);
    if (d < 1'209'600'000) return fmt::format("{} d", s / 86'400);
    return fmt::format("{} wk", s / 604'800);
}

std::string item_subtitle(const ClipItem& item, std::int64_t now_ms) {
    std::string what;
    if (is_image(item)) {
        what = fmt::format("{} \u00D7 {}", item.width, item.height);
    } else if (item.lines < 2) {
        what = count_label(item.chars, "character");
    } else {
        what = fmt::format("{} lines", item.lines);
    }
    std::string out = std::move(what);
    if (!item.source.empty()) {
        out += kSubtitleJoin;
        out += item.source;
    }
    out += kSubtitleJoin;
    out += age_text(item.copied, now_ms);
    return out;
}

}  // namespace tavrin
