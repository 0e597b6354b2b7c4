#include "gui/update/update_page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/updater/update_rules.hpp"
#include "features/updater/update_transitions.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/controls.hpp"
#include "gui/widgets/focus.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "gui/widgets/keys.hpp"
#include "platform/version/version.hpp"

namespace tavrin::gui {

namespace {

void space(float px) { ImGui::Dummy(ImVec2(0, px)); }

void glyph(const Theme& theme, char32_t g, float size, Rgba colour) {
    const std::string text = glyph_utf8(g);
    ImGui::PushFont(icon_font(theme.fonts, size));
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(colour));
    text_unformatted(text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// The indeterminate bar: a segment sliding along the track. It moves, so it asks for frames.
void progress_bar(const Theme& theme) {
    const Palette& p = *theme.palette;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 40.0f);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + 4);
    ImGui::Dummy(ImVec2(width, 4));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, im_col(p.control_bg), 2);
    draw->AddRect(min, max, im_col(p.border), 2);
    const float t = static_cast<float>(std::fmod(ImGui::GetTime(), 1.6) / 1.6);
    const float seg = width * 0.3f;
    const float x0 = min.x - seg + (width + seg) * t;
    draw->PushClipRect(min, max, true);
    draw->AddRectFilled(ImVec2(x0, min.y), ImVec2(x0 + seg, max.y), im_col(p.accent), 2);
    draw->PopClipRect();
    ask_repaint_after(33);
}

void draw_release_notes(const Theme& theme, Rgba text, const std::vector<std::string>& notes) {
    wrapped_label(semibold_font(theme.fonts, 14), text, "What’s New");
    space(2);
    // The notes come from the unsigned manifest (or installed.json): escaped, cut and counted.
    for (const std::string& note : release_notes_for_display(notes)) {
        wrapped_label(text_font(theme.fonts, 14), text, "•  " + note);
    }
}

void draw_notes_box(const Theme& theme, const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    const Palette& p = *theme.palette;
    space(10);
    constexpr float kPad = 12;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + kPad, min.y + kPad));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2 * kPad);
    draw_release_notes(theme, p.text, notes);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + kPad;
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(min, ImVec2(min.x + width, bottom), im_col(p.control_bg), 8);
    draw->AddRect(min, ImVec2(min.x + width, bottom), im_col(p.border), 8);
    draw->ChannelsMerge();
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, bottom - min.y));
}

void draw_updated_to(const Theme& theme, const InstalledNote& note) {
    glyph(theme, kGlyphCheckMark, 16, theme.palette->success);
    ImGui::SameLine(0, 8);
    wrapped_label(semibold_font(theme.fonts, 15), theme.palette->text,
            fmt::format("Updated to {}", manifest_text_for_display(note.to)));
    draw_notes_box(theme, note.notes);
}

// The pill of a critical release.
void important_pill(const Theme& theme) {
    const Rgba e = theme.palette->error;
    auto tint = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(c * 0.14 + 0.5), 0, 255));
    };
    const Rgba fill{tint(e.r), tint(e.g), tint(e.b), 36};
    constexpr std::string_view kText = "Important update: please install it soon.";
    ImFont* font = text_font(theme.fonts, 12);
    const ImVec2 text = measure_text(font, 12, kText);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 size(text.x + 14, text.y + 6);
    ImGui::Dummy(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, ImVec2(min.x + size.x, min.y + size.y), im_col(fill), 9);
    paint_text(draw, font, 12, ImVec2(min.x + 7, min.y + 3), im_col(e), kText);
}

void draw_update_notice(const Theme& theme, const Manifest& manifest, const std::string& running) {
    std::string line = fmt::format("You have {}.", running);
    if (auto date = format_release_date(manifest)) line += fmt::format(" Released {}.", *date);
    weak_label(theme, line);
    if (manifest.critical) {
        space(6);
        important_pill(theme);
    }
    draw_notes_box(theme, manifest.notes);
}

void draw_warning_glyph(const Theme& theme, const std::string& message) {
    glyph(theme, kGlyphWarning, 14, theme.palette->warning);
    ImGui::SameLine(0, 6);
    wrapped_label(text_font(theme.fonts, 14), theme.palette->warning, message);
}

void draw_update_status(const Theme& theme, const UpdateState& s, const UpdateViewInput& in) {
    struct Block {
        const Theme& theme;
        const UpdateState& s;
        const UpdateViewInput& in;
        const std::string& running = in.running_version;
        const std::string headline = update_headline(s);
        void checking() const {
            strong_label(theme, headline);
            space(12);
            progress_bar(theme);
        }
        // The Idle status holds while the check thread starts, and after a check that ended idle (a
        // skipped version): only a running check shows the bar.
        void operator()(const update_status::Idle&) const {
            if (s.checking) return checking();
            strong_label(theme, headline);
            space(4);
            weak_label(theme, idle_line(in.last_checked));
        }
        void operator()(const update_status::Checking&) const { checking(); }
        void operator()(const update_status::UpToDate&) const {
            strong_label(theme, headline);
            space(4);
            weak_label(theme, fmt::format("Version {} is the newest version.", running));
        }
        void operator()(const update_status::Downloading& d) const {
            strong_label(theme, headline);
            space(4);
            draw_update_notice(theme, d.manifest, running);
            space(12);
            progress_bar(theme);
            space(6);
            hint_text(theme, "It is checked before it is installed: size, checksum and the release signature.");
        }
        void operator()(const update_status::Ready& r) const {
            strong_label(theme, headline);
            space(4);
            draw_update_notice(theme, r.manifest, running);
            if (s.install_message) {
                space(8);
                draw_warning_glyph(theme, os_error_words(*s.install_message));
            }
        }
        void operator()(const update_status::Failed& f) const {
            strong_label(theme, headline);
            space(4);
            weak_label(theme, failure_text(f.error.message));
        }
    };
    std::visit(Block{theme, s, in}, s.status);
}

void draw_update_status_row(const UpdateViewInput& in) {
    if (in.app_icon) {
        ImGui::Image(in.app_icon, ImVec2(64, 64));
        ImGui::SameLine(0, 12);
    }
    ImGui::BeginGroup();
    draw_update_status(in.theme, in.update, in);
    ImGui::EndGroup();
}

std::optional<UpdateAction> right_button(const Theme& theme, char32_t g, std::string_view label, UpdateAction action) {
    const float w = plain_button_width(theme, g, label);
    ImGui::SameLine(0, 0);
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX() + 8, right - w));
    return plain_button(theme, g, label).clicked ? std::optional<UpdateAction>(action) : std::nullopt;
}

std::optional<UpdateAction> draw_update_buttons(const Theme& theme, const UpdateState& s) {
    const UpdateStatus& status = s.status;
    std::optional<UpdateAction> action;
    auto act = [&](bool clicked, UpdateAction a) {
        if (clicked && !action) action = a;
    };
    if (std::holds_alternative<update_status::Idle>(status) && !s.checking) {
        // Nothing runs: the page offers what it is for.
        act(accent_button(theme, kGlyphNone, "Check Now").clicked, UpdateAction::CheckAgain);
        ImGui::SameLine(0, 8);
        act(plain_button(theme, kGlyphNone, "Hide").clicked, UpdateAction::Dismiss);
    } else if (std::holds_alternative<update_status::UpToDate>(status)) {
        act(accent_button(theme, kGlyphNone, "OK").clicked, UpdateAction::Dismiss);
    } else if (std::holds_alternative<update_status::Ready>(status)) {
        act(accent_button(theme, kGlyphNone, "Restart to Update").clicked, UpdateAction::Install);
        ImGui::SameLine(0, 8);
        act(plain_button(theme, kGlyphNone, "Later").clicked, UpdateAction::Dismiss);
        act(right_button(theme, kGlyphNone, "Skip This Version", UpdateAction::SkipVersion).has_value(),
            UpdateAction::SkipVersion);
    } else if (std::holds_alternative<update_status::Failed>(status)) {
        act(accent_button(theme, kGlyphNone, "OK").clicked, UpdateAction::Dismiss);
        ImGui::SameLine(0, 8);
        act(plain_button(theme, kGlyphNone, "Try Again").clicked, UpdateAction::CheckAgain);
        const std::string label = fmt::format("Download from {}", kMakerWebHost);
        act(right_button(theme, kGlyphDownload, label, UpdateAction::OpenDownloadPage).has_value(),
            UpdateAction::OpenDownloadPage);
    } else {
        act(plain_button(theme, kGlyphNone, "Hide").clicked, UpdateAction::Dismiss);
    }
    return action;
}

}  // namespace

std::string update_headline(const UpdateState& s) {
    struct Headline {
        bool checking;
        std::string operator()(const update_status::Idle&) const {
            return checking ? "Checking for updates…" : "No update check is running";
        }
        std::string operator()(const update_status::Checking&) const { return "Checking for updates…"; }
        std::string operator()(const update_status::UpToDate&) const {
            return fmt::format("{} is up to date", kProductName);
        }
        std::string operator()(const update_status::Downloading& d) const {
            return fmt::format("Downloading version {}…", manifest_text_for_display(d.manifest.version));
        }
        std::string operator()(const update_status::Ready& r) const {
            return fmt::format("Version {} is ready — Restart to Update", manifest_text_for_display(r.manifest.version));
        }
        std::string operator()(const update_status::Failed& f) const {
            return f.updating ? fmt::format("Couldn’t update {}", kProductName) : "Couldn’t check for updates";
        }
    };
    return std::visit(Headline{s.checking}, s.status);
}

std::string idle_line(std::string_view last_checked) {
    if (last_checked.empty()) return "It hasn’t checked for updates yet.";
    return fmt::format("{}.", last_checked);
}

std::string failure_text(std::string_view message) {
    const std::string_view check_again = passing_failure_ending(false);
    if (message.ends_with(check_again)) message = trim_white_space(message.substr(0, message.size() - check_again.size()));
    return os_error_words(message);
}

std::optional<UpdateAction> draw_update_view(UpdateViewState& state, const UpdateViewInput& in) {
    const Theme& theme = in.theme;
    const UpdateState& s = in.update;
    state.drawn = s.status;
    const FocusFrame focus_frame(theme, kFocusUpdate);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 full = ImGui::GetContentRegionAvail();
    const bool close = draw_page_header(theme, "Software Update");
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 24, origin.y + 44 + 24));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    ImGui::BeginChild("##update-page", ImVec2(std::max(full.x - 48, 64.0f), std::max(full.y - 44 - 48, 64.0f)), false,
                      ImGuiWindowFlags_NoBackground);
    if (s.installed_note) {
        draw_updated_to(theme, *s.installed_note);
        space(12);
    }
    draw_update_status_row(in);
    space(20);
    std::optional<UpdateAction> action = draw_update_buttons(theme, s);
    if (!action && ImGui::IsKeyPressed(kVkEscape, false)) action = UpdateAction::Dismiss;
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    return close ? std::optional<UpdateAction>(UpdateAction::Close) : action;
}

bool carry_out_update_action(Core& core, UpdateAction action, const UpdateStatus& drawn,
                             const UpdatePageEffects& effects) {
    switch (action) {
        case UpdateAction::Close: return true;
        case UpdateAction::Dismiss: dismiss_update(core); return true;
        case UpdateAction::Install:
            if (effects.install) effects.install();
            return false;
        case UpdateAction::SkipVersion: skip_update_version(core, drawn); return true;
        case UpdateAction::CheckAgain:
            if (effects.check_again) effects.check_again();
            return false;
        case UpdateAction::OpenDownloadPage:
            if (effects.open) effects.open(product_page_address(site_address()));
            return false;
    }
    return false;
}

}  // namespace tavrin::gui
