/*
 * Picks fonts by point size and measures, cuts and paints UTF-8 text through ImGui. The one-line
 * functions are the wrapped ones with a wrap width of 0, so measuring and painting have one path
 * each, and both report the text to note_text before they use the font. Icons take the same path
 * once their code point is turned into UTF-8. The labels go through ImGui's own layout at the
 * cursor instead, with font, colour and wrapping pushed around the call.
 */
#include "gui/widgets/widget_text.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui_internal.h>

#include "gui/theme/glyph_sink.hpp"
#include "gui/theme/styles.hpp"

namespace tavrin::gui {
namespace {

ImFont* pick(ImFont* const* faces, const float* sizes, int count, float size) {
    ImFont* best = nullptr;
    for (int i = 0; i < count; ++i) {
        if (faces[i] && sizes[i] >= size - 0.01f) return faces[i];
        if (faces[i]) best = faces[i];
    }
    return best ? best : ImGui::GetFont();
}

}  // namespace

std::string glyph_utf8(char32_t glyph) {
    if (glyph == 0) return {};
    // Four bytes for the longest UTF-8 sequence and one for the terminator; 0xE711 takes three.
    char buf[5] = {};
    ImTextCharToUtf8(buf, static_cast<unsigned int>(glyph));
    return buf;
}

ImFont* text_font(const Fonts* fonts, float size) {
    if (!fonts) return ImGui::GetFont();
    ImFont* const faces[] = {fonts->text12, fonts->text13, fonts->text14};
    const float sizes[] = {12, 13, 14};
    return pick(faces, sizes, 3, size);
}

ImFont* semibold_font(const Fonts* fonts, float size) {
    if (!fonts) return ImGui::GetFont();
    ImFont* const faces[] = {fonts->semibold12, fonts->semibold13, fonts->semibold14,
                             fonts->semibold15, fonts->semibold18, fonts->semibold20};
    const float sizes[] = {12, 13, 14, 15, 18, 20};
    return pick(faces, sizes, 6, size);
}

ImFont* icon_font(const Fonts* fonts, float size) {
    if (!fonts) return ImGui::GetFont();
    ImFont* const faces[] = {fonts->icons11, fonts->icons13, fonts->icons14,
                             fonts->icons16, fonts->icons18, fonts->icons28};
    const float sizes[] = {11, 13, 14, 16, 18, 28};
    return pick(faces, sizes, 6, size);
}

ImVec2 measure_text(ImFont* font, float size, std::string_view text) {
    return measure_wrapped_text(font, size, text, 0.0f);
}

void paint_text(ImDrawList* draw, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text) {
    paint_wrapped_text(draw, font, size, pos, colour, text, 0.0f);
}

std::size_t fit_prefix(ImFont* font, float size, std::string_view text, float width) {
    // Advances are stored for the font's own size: a 14-point face used at 13 scales them by
    // 13/14.
    const float scale = size / font->FontSize;
    float x = 0;
    const char* s = text.data();
    const char* end = text.data() + text.size();
    while (s < end) {
        unsigned int c = 0;
        const int len = ImTextCharFromUtf8(&c, s, end);
        const float advance = font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
        if (x + advance > width) break;
        x += advance;
        // A step of at least one byte keeps the loop moving forward whatever the decoder returns.
        s += len > 0 ? len : 1;
    }
    return static_cast<std::size_t>(s - text.data());
}

std::string fit_text(ImFont* font, float size, std::string_view text, float width) {
    constexpr std::string_view kEllipsis = "\u2026";
    const std::size_t whole = fit_prefix(font, size, text, width);
    if (whole == text.size()) return std::string(text);
    const float ellipsis = measure_text(font, size, kEllipsis).x;
    // The ellipsis gets its room first: at width 100 with an ellipsis of 10, the text is cut at
    // 90. A width below the ellipsis counts as 0 instead of going negative.
    std::string out(text.substr(0, fit_prefix(font, size, text, std::max(0.0f, width - ellipsis))));
    out += kEllipsis;
    return out;
}

ImVec2 measure_wrapped_text(ImFont* font, float size, std::string_view text, float wrap_width) {
    // An empty text still takes the height of one line.
    if (text.empty()) return ImVec2(0, size);
    // Measured with a missing glyph, the text would be laid out at the fallback mark's width.
    note_text(font, text);
    return font->CalcTextSizeA(size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

void paint_wrapped_text(ImDrawList* draw, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text,
                        float wrap_width) {
    if (text.empty()) return;
    note_text(font, text);
    // Rounded to whole points: 10.4 becomes 10, 10.5 becomes 11.
    draw->AddText(font, size, ImVec2(std::floor(pos.x + 0.5f), std::floor(pos.y + 0.5f)), colour, text.data(),
                  text.data() + text.size(), wrap_width);
}

void text_unformatted(std::string_view text) {
    note_text(ImGui::GetFont(), text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void draw_icon_glyph(ImDrawList* draw, const Theme& theme, ImVec2 min, ImVec2 max, char32_t glyph, float size,
                     ImU32 colour) {
    const std::string text = glyph_utf8(glyph);
    if (text.empty()) return;
    ImFont* font = icon_font(theme.fonts, size);
    const ImVec2 s = measure_text(font, size, text);
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    paint_text(draw, font, size, ImVec2(c.x - s.x * 0.5f, c.y - s.y * 0.5f), colour, text);
}

void wrapped_label(ImFont* font, Rgba colour, std::string_view text) {
    // Pushed before text_unformatted, which reports the text for the font that is current.
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(colour));
    ImGui::PushTextWrapPos(0.0f);
    text_unformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void strong_label(const Theme& theme, std::string_view text) {
    wrapped_label(semibold_font(theme.fonts, 18), theme.palette->text, text);
}

void weak_label(const Theme& theme, std::string_view text) {
    wrapped_label(text_font(theme.fonts, 14), theme.palette->text_secondary, text);
}

void hint_text(const Theme& theme, std::string_view text) {
    wrapped_label(text_font(theme.fonts, 12), theme.palette->text_secondary, text);
}

}  // namespace tavrin::gui
