#include "gui/theme/glyph_sink.hpp"

#include <imgui.h>

#include "base/text.hpp"

namespace tavrin::gui {

void GlyphSink::note(const ImFont* font, std::string_view text) {
    if (font == nullptr || text.empty()) return;
    const std::optional<Face> face = fonts_.face_of(font);
    if (!face) return;
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        text.remove_prefix(step.length);
        const char32_t c = step.scalar;
        // Controls are laid out (a line break) or skipped, never drawn.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) continue;
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) continue;
        const WantedGlyph glyph{*face, c};
        if (given_up_.count(glyph) == 0) wanted_.insert(glyph);
    }
}

std::vector<WantedGlyph> GlyphSink::take_wanted() {
    std::vector<WantedGlyph> out(wanted_.begin(), wanted_.end());
    wanted_.clear();
    return out;
}

GlyphSink* current_glyph_sink() {
    if (ImGui::GetCurrentContext() == nullptr) return nullptr;
    return static_cast<GlyphSink*>(ImGui::GetIO().UserData);
}

void install_glyph_sink(GlyphSink* sink) { ImGui::GetIO().UserData = sink; }

void note_text(const ImFont* font, std::string_view text) {
    if (GlyphSink* sink = current_glyph_sink()) sink->note(font, text);
}

}  // namespace tavrin::gui
