// A headless ImGui context for view tests: no backend, the default font, keys indexed by
// Windows virtual-key codes as the Win32 backend does, one full-display window per frame.
#pragma once

#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/list/list_model.hpp"
#include "gui/list/list_view.hpp"
#include "gui/theme/styles.hpp"
#include "gui/widgets/keys.hpp"

namespace tavrin::testing {

class Gui {
public:
    explicit Gui(bool dark = false) {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(460, 540);
        io.DeltaTime = 1.0f / 60.0f;
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        using namespace gui;
        const int map[][2] = {{ImGuiKey_Tab, kVkTab},       {ImGuiKey_LeftArrow, kVkLeft}, {ImGuiKey_RightArrow, kVkRight},
                              {ImGuiKey_UpArrow, kVkUp},    {ImGuiKey_DownArrow, kVkDown}, {ImGuiKey_Home, kVkHome},
                              {ImGuiKey_End, kVkEnd},       {ImGuiKey_Delete, kVkDelete},  {ImGuiKey_Backspace, kVkBack},
                              {ImGuiKey_Space, kVkSpace},   {ImGuiKey_Enter, kVkReturn},   {ImGuiKey_Escape, kVkEscape},
                              {ImGuiKey_A, 'A'},            {ImGuiKey_C, 'C'},             {ImGuiKey_V, 'V'},
                              {ImGuiKey_X, 'X'},            {ImGuiKey_Y, 'Y'},             {ImGuiKey_Z, 'Z'}};
        for (const auto& m : map) io.KeyMap[m[0]] = m[1];
        apply_theme_style(ImGui::GetStyle(), dark);
    }
    ~Gui() { ImGui::DestroyContext(ctx_); }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    ImGuiIO& io() { return ImGui::GetIO(); }

    // Where the list's pin, unpin and delete go, as the App sends them; null: they fail.
    const EngineClient* engine = nullptr;

    // One frame of the list, drawn as the App draws it, which also carries out its pin, unpin and
    // delete within the frame.
    std::optional<gui::ListAction> frame(gui::ListState& state, const gui::ListInput& input) {
        gui::restore_taken_keys();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleVar();
        std::optional<gui::ListAction> action = draw_list(state, input);
        if (action) perform_engine_action(state, *action, engine);
        last_search_active_ = ImGui::GetActiveID() != 0 && ImGui::GetActiveID() == ImGui::GetID("##search");
        ImGui::End();
        ImGui::Render();
        return action;
    }

    // A key pressed in one frame and released in the next; the result is the press frame's.
    std::optional<gui::ListAction> key(gui::ListState& state, const gui::ListInput& input, int vk, bool ctrl = false,
                                       bool alt = false, bool shift = false) {
        io().KeyCtrl = ctrl;
        io().KeyAlt = alt;
        io().KeyShift = shift;
        io().KeysDown[vk] = true;
        std::optional<gui::ListAction> action = frame(state, input);
        io().KeysDown[vk] = false;
        io().KeyCtrl = io().KeyAlt = io().KeyShift = false;
        std::optional<gui::ListAction> after = frame(state, input);
        return action ? action : after;
    }

    std::optional<gui::ListAction> type(gui::ListState& state, const gui::ListInput& input, const char* text) {
        io().AddInputCharactersUTF8(text);
        return frame(state, input);
    }

    // Press and release of a mouse button at a point; the result of whichever frame acted.
    std::optional<gui::ListAction> click(gui::ListState& state, const gui::ListInput& input, ImVec2 at,
                                         int button = 0) {
        io().MousePos = at;
        std::optional<gui::ListAction> hover = frame(state, input);
        io().MouseDown[button] = true;
        std::optional<gui::ListAction> down = frame(state, input);
        io().MouseDown[button] = false;
        std::optional<gui::ListAction> up = frame(state, input);
        return up ? up : down ? down : hover;
    }

    bool search_active() const { return last_search_active_; }

private:
    ImGuiContext* ctx_ = nullptr;
    bool last_search_active_ = false;
};

// The tooltip shown in the last frame, as ImGui placed it.
struct TooltipSeen {
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
    ImVec2 padding{0, 0};
    float rounding = 0;
};
inline ImGuiWindow* shown_tooltip_window() {
    for (ImGuiWindow* w : GImGui->Windows) {
        if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active && !w->Hidden) return w;
    }
    return nullptr;
}
inline std::optional<TooltipSeen> shown_tooltip() {
    const ImGuiWindow* w = shown_tooltip_window();
    if (w == nullptr) return std::nullopt;
    return TooltipSeen{w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), w->WindowPadding,
                       w->WindowRounding};
}

// Whether every draw command of the window that paints in `colour` may paint on the whole
// window: its clip rectangle takes in the window's own (ImGui clips a window's drawing half its
// padding inside its edges, which would cut a frame painted along them).
inline bool paints_to_the_edges(const ImGuiWindow* w, ImU32 colour) {
    const ImDrawList* d = w->DrawList;
    bool any = false;
    for (const ImDrawCmd& cmd : d->CmdBuffer) {
        bool paints = false;
        for (unsigned i = 0; i < cmd.ElemCount && !paints; ++i) {
            paints = d->VtxBuffer[static_cast<int>(cmd.VtxOffset + d->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])].col ==
                     colour;
        }
        if (!paints) continue;
        any = true;
        if (cmd.ClipRect.x > w->Pos.x || cmd.ClipRect.y > w->Pos.y || cmd.ClipRect.z < w->Pos.x + w->Size.x ||
            cmd.ClipRect.w < w->Pos.y + w->Size.y) {
            return false;
        }
    }
    return any;
}

inline bool overlaps(ImVec2 a_min, ImVec2 a_max, ImVec2 b_min, ImVec2 b_max) {
    return a_min.x < b_max.x && b_min.x < a_max.x && a_min.y < b_max.y && b_min.y < a_max.y;
}

// Centre of visible row `i` with no headings and no scrolling (rows start 65 points down).
inline ImVec2 row_centre(int i) { return ImVec2(200, 65 + 4 + 6 + 58.0f * i + 26); }

}  // namespace tavrin::testing
