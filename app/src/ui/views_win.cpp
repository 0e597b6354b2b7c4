// Stand-ins: a plain history list (search, rows, Enter, Esc, Ctrl+P, Ctrl+Delete) until the list
// view lands, and honest placeholders for the Settings, Software Update and Preview pages, whose
// views belong to their own issues.
#include <imgui.h>

#include <algorithm>

#include "shell/neighbour_services.hpp"
#include "ui/list/search.hpp"
#include "ui/views_win.hpp"

namespace tavrin::ui {

namespace {

ImVec4 color(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

bool ctrl_key(int vk) { return ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(vk, false); }

void page_title(const char* text, const ViewInput& in) {
    ImGui::SetCursorPos(ImVec2(16, 14));
    if (in.fonts && in.fonts->semibold18) ImGui::PushFont(in.fonts->semibold18);
    ImGui::TextUnformatted(text);
    if (in.fonts && in.fonts->semibold18) ImGui::PopFont();
}

void placeholder(const char* title, const char* line, const ViewInput& in) {
    page_title(title, in);
    ImGui::SetCursorPos(ImVec2(16, 48));
    ImGui::PushStyleColor(ImGuiCol_Text, color(in.palette->text_secondary));
    ImGui::TextUnformatted(line);
    ImGui::PopStyleColor();
    if (ImGui::IsKeyPressed(0x1B, false) && in.dismiss) *in.dismiss = true;
}

std::optional<ListAction> stand_in_list(ListState& list, Core& core, const ViewInput& in) {
    std::optional<ListAction> action;
    const Palette& p = *in.palette;
    ImGui::SetCursorPos(ImVec2(12, 12));
    ImGui::PushItemWidth(ImGui::GetWindowWidth() - 24);
    if (std::exchange(list.focus_search, false)) ImGui::SetKeyboardFocusHere();
    char buffer[512];
    const std::size_t n = std::min(list.query.size(), sizeof buffer - 1);
    std::copy_n(list.query.data(), n, buffer);
    buffer[n] = '\0';
    if (ImGui::InputTextWithHint("##search", "Search", buffer, sizeof buffer)) list.query = buffer;
    ImGui::PopItemWidth();
    const auto shown = filter_items(list.items, list.query);
    auto at = std::find_if(shown.begin(), shown.end(), [&](const ClipItem* i) { return list.selected && i->id == *list.selected; });
    if (at == shown.end()) {
        list.selected = shown.empty() ? std::nullopt : std::optional<std::string>(shown.front()->id);
        at = shown.begin();
    }
    std::size_t index = static_cast<std::size_t>(at - shown.begin());
    if (!shown.empty() && ImGui::IsKeyPressed(0x28)) index = std::min(index + 1, shown.size() - 1), list.scroll_to_selected = true;
    if (!shown.empty() && ImGui::IsKeyPressed(0x26) && index > 0) --index, list.scroll_to_selected = true;
    if (!shown.empty()) list.selected = shown[index]->id;
    ImGui::SetCursorPos(ImVec2(0, 44));
    ImGui::BeginChild("##rows", ImVec2(0, -28), false);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()), 36);
    if (list.scroll_to_selected && !shown.empty()) clipper.ForceDisplayRangeByIndices(static_cast<int>(index), static_cast<int>(index) + 1);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const ClipItem& item = *shown[static_cast<std::size_t>(i)];
            ImGui::PushID(item.id.c_str());
            const bool selected = list.selected && *list.selected == item.id;
            ImGui::PushStyleColor(ImGuiCol_Header, color(p.accent_tint));
            ImGui::PushStyleColor(ImGuiCol_HeaderHovered, color(p.hover_bg));
            ImGui::PushStyleColor(ImGuiCol_HeaderActive, color(p.pressed_bg));
            if (ImGui::Selectable("##row", selected, 0, ImVec2(0, 32))) list.selected = item.id;
            if (selected && std::exchange(list.scroll_to_selected, false)) ImGui::SetScrollHereY();
            ImGui::PopStyleColor(3);
            ImGui::SameLine(12);
            std::string line = item.kind == "image" ? std::string("Picture") : item.preview.substr(0, item.preview.find('\n'));
            if (item.pinned) line = "\xE2\x80\xA2 " + line;
            ImGui::TextUnformatted(line.c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::SetCursorPos(ImVec2(12, ImGui::GetWindowHeight() - 22));
    if (list.error) {
        ImGui::PushStyleColor(ImGuiCol_Text, color(p.error));
        ImGui::TextUnformatted(list.error->c_str());
        ImGui::PopStyleColor();
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, color(p.text_secondary));
        ImGui::Text("%zu items", shown.size());
        ImGui::PopStyleColor();
    }
    const ClipItem* current = shown.empty() ? nullptr : shown[index];
    if (ImGui::IsKeyPressed(0x1B, false)) return list_action::Dismiss{};
    if (current && ImGui::IsKeyPressed(0x0D, false) && !ImGui::GetIO().KeyCtrl && !ImGui::GetIO().KeyAlt)
        return list_action::Choose{current->id, false, true};
    if (current && ctrl_key('P')) {
        auto done = history_pin(core.engine, current->id, !current->pinned);
        if (!done) list.error = done.error();
        reload_list(list, core);
        if (!done) list.error = done.error();  // the reload must not wipe the failure it follows
    }
    if (current && ctrl_key(0x2E)) {
        auto done = history_delete(core.engine, current->id);
        reload_list(list, core);
        if (!done) list.error = done.error();
    }
    return action;
}

}  // namespace

std::optional<ListAction> draw_view(View view, ListState& list, Core& core, const ViewInput& in) {
    switch (view) {
        case View::Settings:
            placeholder("Settings", "The settings page isn't part of this build yet.", in);
            return std::nullopt;
        case View::Update: {
            placeholder("Software Update", "This build can't check for updates yet.", in);
            return std::nullopt;
        }
        case View::Preview: {
            placeholder("Preview", "Screenshot 2026-12-10 140533.png", in);
            if (in.preview_picture) {
                const ImVec2 avail(ImGui::GetWindowWidth() - 32, ImGui::GetWindowHeight() - 96);
                const float s = std::min(avail.x / 1280.0f, avail.y / 800.0f);
                ImGui::SetCursorPos(ImVec2(16 + (avail.x - 1280 * s) / 2, 80));
                ImGui::Image(in.preview_picture, ImVec2(1280 * s, 800 * s));
            }
            return std::nullopt;
        }
        case View::Hidden:
        case View::List: break;
    }
    return stand_in_list(list, core, in);
}

void install_style(bool dark) {
    if (dark) {
        ImGui::StyleColorsDark();
    } else {
        ImGui::StyleColorsLight();
    }
    const Palette& p = palette_for(dark);
    ImGuiStyle& s = ImGui::GetStyle();
    s.Colors[ImGuiCol_WindowBg] = color(p.window_bg);
    s.Colors[ImGuiCol_ChildBg] = color(p.window_bg);
    s.Colors[ImGuiCol_Text] = color(p.text);
    s.Colors[ImGuiCol_FrameBg] = color(p.field_bg);
    s.Colors[ImGuiCol_Border] = color(p.border);
    s.FrameRounding = 4;
    s.FrameBorderSize = 1;
    s.FramePadding = ImVec2(8, 6);
}

void restore_keys() {}

void prepare_list(ListState& list, Core& core) {
    list.query.clear();
    reload_list(list, core);
    list.selected = list.items.empty() ? std::nullopt : std::optional<std::string>(list.items.front().id);
    list.focus_search = true;
    list.scroll_to_selected = true;
}

void reload_list(ListState& list, Core& core) {
    ++list.items_generation;
    auto history = history_list(core.engine);
    if (!history) {
        list.error = history.error();
        return;
    }
    list.items = std::move(history->items);
    list.error.reset();
}

}  // namespace tavrin::ui
