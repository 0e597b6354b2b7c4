#include "gui/theme/styles.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin::gui {
namespace {

float unpremultiply(std::uint8_t v, std::uint8_t a) {
    return std::min(1.0f, static_cast<float>(v) / static_cast<float>(a));
}

ImVec4 with_alpha(Rgba c, float alpha) {
    ImVec4 v = im_vec4(c);
    v.w *= alpha;
    return v;
}

}  // namespace

ImVec4 im_vec4(Rgba c) {
    if (c.a == 0) return ImVec4(0, 0, 0, 0);
    return ImVec4(unpremultiply(c.r, c.a), unpremultiply(c.g, c.a), unpremultiply(c.b, c.a), c.a / 255.0f);
}

ImU32 im_col(Rgba c) {
    if (c.a == 0) return 0;
    auto ch = [&](std::uint8_t v) {
        return static_cast<ImU32>(std::lround(std::min(255.0, v * 255.0 / c.a)));
    };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), c.a);
}

void apply_theme_style(ImGuiStyle& style, bool dark) {
    const Palette& p = palette_for(dark);
    style = ImGuiStyle();
    if (dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }

    // Spacing.
    style.ItemSpacing = ImVec2(8, 6);
    style.ItemInnerSpacing = ImVec2(8, 6);
    style.FramePadding = ImVec2(12, 5);
    style.WindowPadding = ImVec2(16, 16);
    style.TouchExtraPadding = ImVec2(0, 0);

    // Corners and outlines: widgets 6, popups and menus 8, the main window square (the OS rounds it).
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.ChildRounding = 0;
    style.ChildBorderSize = 0;
    style.PopupRounding = 8;
    style.PopupBorderSize = 1;
    style.FrameRounding = 6;
    style.FrameBorderSize = 0;  // text fields draw their own outline in border_strong / accent
    style.GrabRounding = 6;
    style.TabRounding = 6;

    // Solid scroll bars in their own column, 8 wide, handle at least 12 long.
    style.ScrollbarSize = 8;
    style.ScrollbarRounding = 4;
    style.GrabMinSize = 12;

    ImVec4* c = style.Colors;
    const ImVec4 none(0, 0, 0, 0);
    c[ImGuiCol_Text] = im_vec4(p.text);
    c[ImGuiCol_TextDisabled] = im_vec4(p.text_hint);
    c[ImGuiCol_WindowBg] = im_vec4(p.window_bg);
    c[ImGuiCol_ChildBg] = none;
    c[ImGuiCol_PopupBg] = im_vec4(p.window_bg);
    c[ImGuiCol_Border] = im_vec4(p.border);
    c[ImGuiCol_BorderShadow] = none;
    c[ImGuiCol_FrameBg] = im_vec4(p.field_bg);
    c[ImGuiCol_FrameBgHovered] = im_vec4(p.field_bg);
    c[ImGuiCol_FrameBgActive] = im_vec4(p.field_bg);
    c[ImGuiCol_TitleBg] = im_vec4(p.header_bg);
    c[ImGuiCol_TitleBgActive] = im_vec4(p.header_bg);
    c[ImGuiCol_TitleBgCollapsed] = im_vec4(p.header_bg);
    c[ImGuiCol_MenuBarBg] = im_vec4(p.header_bg);
    c[ImGuiCol_ScrollbarBg] = none;
    c[ImGuiCol_ScrollbarGrab] = with_alpha(p.text_hint, kScrollbarGrabAreaAlpha);
    c[ImGuiCol_ScrollbarGrabHovered] = with_alpha(p.text_hint, kScrollbarGrabBarAlpha);
    c[ImGuiCol_ScrollbarGrabActive] = with_alpha(p.text_hint, kScrollbarGrabBarAlpha);
    c[ImGuiCol_CheckMark] = im_vec4(p.accent);
    c[ImGuiCol_SliderGrab] = im_vec4(p.accent);
    c[ImGuiCol_SliderGrabActive] = im_vec4(p.accent_strong);
    c[ImGuiCol_Button] = im_vec4(weak_fill(p));
    c[ImGuiCol_ButtonHovered] = im_vec4(p.hover_bg);
    c[ImGuiCol_ButtonActive] = im_vec4(p.pressed_bg);
    c[ImGuiCol_Header] = im_vec4(selection_fill(p));
    c[ImGuiCol_HeaderHovered] = im_vec4(p.hover_bg);
    c[ImGuiCol_HeaderActive] = im_vec4(p.pressed_bg);
    c[ImGuiCol_Separator] = im_vec4(p.separator);
    c[ImGuiCol_SeparatorHovered] = im_vec4(p.separator);
    c[ImGuiCol_SeparatorActive] = im_vec4(p.accent);
    c[ImGuiCol_ResizeGrip] = none;
    c[ImGuiCol_ResizeGripHovered] = none;
    c[ImGuiCol_ResizeGripActive] = none;
    c[ImGuiCol_Tab] = im_vec4(p.control_bg);
    c[ImGuiCol_TabHovered] = im_vec4(p.hover_bg);
    c[ImGuiCol_TabActive] = im_vec4(p.pressed_bg);
    c[ImGuiCol_TabUnfocused] = im_vec4(p.control_bg);
    c[ImGuiCol_TabUnfocusedActive] = im_vec4(p.pressed_bg);
    c[ImGuiCol_TableHeaderBg] = im_vec4(p.header_bg);
    c[ImGuiCol_TableBorderStrong] = im_vec4(p.border_strong);
    c[ImGuiCol_TableBorderLight] = im_vec4(p.separator);
    c[ImGuiCol_TableRowBg] = none;
    c[ImGuiCol_TableRowBgAlt] = none;  // no striped rows
    c[ImGuiCol_TextSelectedBg] = im_vec4(selection_fill(p));
    c[ImGuiCol_DragDropTarget] = im_vec4(p.accent);
    c[ImGuiCol_NavHighlight] = im_vec4(p.accent);
    c[ImGuiCol_NavWindowingHighlight] = im_vec4(p.accent);
    c[ImGuiCol_NavWindowingDimBg] = im_vec4(p.shadow);
    c[ImGuiCol_ModalWindowDimBg] = im_vec4(p.shadow);
}

}  // namespace tavrin::gui
