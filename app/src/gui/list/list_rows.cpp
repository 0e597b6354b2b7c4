// The rows of the history list: headings, icon or thumbnail, title and subtitle, badges, the
// selection and hover backgrounds, and the clicks on a row.
#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "gui/list/list_draw.hpp"
#include "gui/list/thumbnails.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "state/engine_client/item_text.hpp"

namespace tavrin::gui {

namespace {

void draw_heading(const Theme& theme, std::string_view text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    ImGui::ItemSize(ImVec2(ImGui::GetContentRegionAvail().x, kHeadingHeight));
    ImFont* font = semibold_font(theme.fonts, 12);
    const ImVec2 s = measure_text(font, 12, text);
    paint_text(window->DrawList, font, 12, ImVec2(pos.x + 16, pos.y + (kHeadingHeight - s.y) * 0.5f),
               im_col(theme.palette->text_secondary), text);
}

struct RowContext {
    const RowsInput* in;
    RowsResult* out;
};

void draw_row(const RowContext& ctx, std::size_t row) {
    const RowsInput& in = *ctx.in;
    const Theme& theme = *in.theme;
    const Palette& p = *theme.palette;
    const ClipItem& item = *in.visible[row];
    const bool selected = in.state->selected && *in.state->selected == item.id;
    ++ctx.out->rows_built;

    ImGui::PushID(item.id.data(), item.id.data() + item.id.size());
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + ImGui::GetContentRegionAvail().x, pos.y + kRowHeight));
    const ImGuiID id = ImGui::GetID("##row");
    ImGui::ItemSize(bb.GetSize());
    if (!ImGui::ItemAdd(bb, id)) {
        ImGui::PopID();
        return;
    }
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    if (clicked) ctx.out->action = list_action::Choose{item.id, false, in.input->prefs.paste_after};
    if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ctx.out->open_menu_for = item.id;
    if (selected) ctx.out->selected_row_min = bb.Min;

    ImDrawList* draw = window->DrawList;
    const ImVec2 bmin(bb.Min.x + 6, bb.Min.y + 1), bmax(bb.Max.x - 6, bb.Max.y - 1);
    if (selected) {
        draw->AddRectFilled(bmin, bmax, im_col(p.accent_tint), 6.0f);
    } else if (hovered) {
        draw->AddRectFilled(bmin, bmax, im_col(p.hover_bg), 6.0f);
    }
    const float cy = (bmin.y + bmax.y) * 0.5f;
    const float x0 = bmin.x + 10;
    const ImVec2 smin(x0, cy - 18), smax(x0 + 36, cy + 18);

    if (item.kind == "image") {
        const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
        const PictureSize pixels = row_picture_pixels(item.width, item.height, scale);
        const RowPicture picture = in.input->thumbnail ? in.input->thumbnail(item, pixels) : RowPicture{nullptr, true};
        if (picture.failed) {
            draw_icon_glyph(draw, theme, smin, smax, kGlyphBrokenPicture, 18, im_col(p.text_secondary));
        } else {
            draw->AddRectFilled(smin, smax, im_col(p.header_bg), 4.0f);
            // Centred in the square on whole pixels: the texture's pixels are the screen's, unblurred.
            const float w = static_cast<float>(pixels.width) / scale, h = static_cast<float>(pixels.height) / scale;
            const ImVec2 imin(std::round((x0 + (kRowPictureSide - w) * 0.5f) * scale) / scale,
                              std::round((cy - h * 0.5f) * scale) / scale);
            const ImVec2 imax(imin.x + w, imin.y + h);
            if (picture.texture) {
                draw->AddImage(picture.texture, imin, imax);
                draw->AddRect(ImVec2(imin.x + 0.5f, imin.y + 0.5f), ImVec2(imax.x - 0.5f, imax.y - 0.5f),
                              im_col(p.border), 2.0f);
            } else {
                ask_repaint_after(0);  // a later frame makes its picture
            }
        }
    } else {
        const Rgba fill = selected ? scale_rgba(p.window_bg, 0.6) : p.header_bg;
        draw->AddRectFilled(smin, smax, im_col(fill), 6.0f);
        draw_icon_glyph(draw, theme, smin, smax, item.rich ? kGlyphRichText : kGlyphText, 16,
                        im_col(p.text_secondary));
    }

    float right = bmax.x - 10;
    const std::string badge = badge_text(row, in.input->prefs.quick_paste);
    if (!badge.empty()) {
        const ImVec2 a(right - 22, cy - 11), b(right, cy + 11);
        draw->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), im_col(p.border), 4.0f);
        ImFont* font = text_font(theme.fonts, 12);
        const ImVec2 s = measure_text(font, 12, badge);
        paint_text(draw, font, 12, ImVec2((a.x + b.x - s.x) * 0.5f, cy - s.y * 0.5f), im_col(p.text_secondary), badge);
        right -= 22 + 8;
    }
    if (item.pinned) {
        draw_icon_glyph(draw, theme, ImVec2(right - 18, cy - 9), ImVec2(right, cy + 9), kGlyphPinned, 13,
                        im_col(p.accent));
        right -= 18 + 6;
    }

    const float x = x0 + 48;
    const float width = std::max(right - x, 40.0f);
    ImFont* title_font = text_font(theme.fonts, 14);
    const std::string title = fit_text(title_font, 14, item_title(item), width);
    paint_text(draw, title_font, 14, ImVec2(x, bmin.y + 8), im_col(p.text), title);
    ImFont* sub_font = text_font(theme.fonts, 12);
    const std::string subtitle = fit_text(sub_font, 12, item_subtitle(item, in.input->now_ms), width);
    paint_text(draw, sub_font, 12, ImVec2(x, bmin.y + 28), im_col(p.text_secondary), subtitle);
    ImGui::PopID();
}

}  // namespace

FooterPieces footer_pieces(ImFont* font, float size, std::string_view text, std::string_view hint, float width,
                           std::size_t max_lines) {
    constexpr float kTextLeft = 14, kHintRight = 16, kGap = 16;
    FooterPieces out;
    out.text_left = kTextLeft;
    const float text_w = measure_text(font, size, text).x;
    const float hint_w = measure_text(font, size, hint).x;
    out.hint_right = width - kHintRight;
    out.hint_left = out.hint_right - hint_w;
    const bool one_line = text.find('\n') == std::string_view::npos;
    if (one_line && kTextLeft + text_w + kGap <= out.hint_left) {
        out.lines.emplace_back(text);
        out.begins_problem.push_back(false);
        out.text_right = kTextLeft + text_w;
        return out;
    }
    out.hint = false;
    max_lines = std::max<std::size_t>(max_lines, 1);
    const float room = std::max(width - kTextLeft - kHintRight, 1.0f);
    // Each line of the text wrapped at word breaks that fit; `rest` is what is still to be laid out.
    std::string_view rest = text;
    bool begins_problem = false;
    const auto add_line = [&](std::string line) {
        out.lines.push_back(std::move(line));
        out.begins_problem.push_back(begins_problem);
        begins_problem = false;
    };
    while (!rest.empty() && out.lines.size() < max_lines) {
        const std::size_t end_of_line = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end_of_line);
        std::string_view piece = line;
        if (measure_text(font, size, line).x > room) {
            const char* begin = line.data();
            const char* end = begin + line.size();
            const char* wrap = font->CalcWordWrapPositionA(size / font->FontSize, begin, end, room);
            if (wrap == begin) wrap = begin + fit_prefix(font, size, line, room);
            if (wrap == begin) wrap = end;  // not even one character fits: let it be cut below
            piece = std::string_view(begin, static_cast<std::size_t>(wrap - begin));
        }
        const bool last = out.lines.size() + 1 == max_lines;
        std::string_view after = rest.substr(piece.size());
        while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
        const bool problem_ends = !after.empty() && after.front() == '\n' && piece.size() == line.size();
        if (problem_ends) after.remove_prefix(1);
        if (last && !after.empty()) {
            // The last line that fits takes the rest, cut.
            std::string joined(rest);
            for (char& c : joined) {
                if (c == '\n') c = ' ';
            }
            add_line(fit_text(font, size, joined, room));
            out.cut = true;
            rest = {};
            break;
        }
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (measure_text(font, size, piece).x > room) out.cut = true;
        add_line(fit_text(font, size, piece, room));
        begins_problem = problem_ends;
        rest = after;
    }
    for (const std::string& line : out.lines) {
        out.text_right = std::max(out.text_right, kTextLeft + measure_text(font, size, line).x);
    }
    return out;
}

float row_top(std::span<const Heading> headings, std::size_t index, float gap) {
    float y = kRowsTopSpace + gap;
    for (std::size_t i = 0; i <= index && i < headings.size(); ++i) {
        if (headings[i] == Heading::Recent) y += kRecentHeadingSpace + gap;
        if (headings[i] != Heading::None) y += kHeadingHeight + gap;
        if (i < index) y += kRowHeight + gap;
    }
    return y;
}

RowsResult draw_history_rows(const RowsInput& in) {
    RowsResult out;
    const Theme& theme = *in.theme;
    ImGui::Dummy(ImVec2(0, kRowsTopSpace));
    const std::vector<Heading> headings = row_headings(in.visible, in.state->query);
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    const RowContext ctx{&in, &out};

    // Runs of rows between headings have one height each: ImGuiListClipper builds only the rows
    // in view (and a row either side).
    std::size_t start = 0;
    while (start < in.visible.size()) {
        if (headings[start] == Heading::Recent) ImGui::Dummy(ImVec2(0, kRecentHeadingSpace));
        if (headings[start] == Heading::Pinned) draw_heading(theme, "Pinned");
        if (headings[start] == Heading::Recent) draw_heading(theme, "Recent");
        std::size_t end = start + 1;
        while (end < in.visible.size() && headings[end] == Heading::None) ++end;
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(end - start), kRowHeight + gap);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                draw_row(ctx, start + static_cast<std::size_t>(i));
            }
        }
        clipper.End();
        start = end;
    }
    ImGui::Dummy(ImVec2(0, kRowsTopSpace));
    return out;
}

}  // namespace tavrin::gui
