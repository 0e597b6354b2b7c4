#include "gui/widgets/keys.hpp"

#include <array>
#include <cstddef>

#include <imgui.h>

namespace tavrin::gui {
namespace {

// Presses taken in the current frame, per context (one per OS window). GUI thread only.
struct TakenKey {
    ImGuiContext* context = nullptr;
    int vk = 0;
    float duration = 0;
};
std::array<TakenKey, 32> g_taken;
std::size_t g_taken_count = 0;

bool valid_key(int vk) { return vk >= 0 && vk < static_cast<int>(IM_ARRAYSIZE(ImGuiIO{}.KeysDown)); }

}  // namespace

bool key_pressed(int vk, bool repeat) {
    if (!valid_key(vk)) return false;
    return ImGui::IsKeyPressed(vk, repeat);
}

void take_key(int vk) {
    if (!valid_key(vk)) return;
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeysDownDuration[vk] < 0.0f) return;  // not down, or taken already
    // Without room to remember it the press can't be hidden safely: masking it would make a
    // held key look freshly pressed in the next frame.
    if (g_taken_count == g_taken.size()) return;
    g_taken[g_taken_count++] = TakenKey{ImGui::GetCurrentContext(), vk, io.KeysDownDuration[vk]};
    io.KeysDownDuration[vk] = -1.0f;
}

void restore_taken_keys() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return;
    ImGuiIO& io = ImGui::GetIO();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < g_taken_count; ++i) {
        const TakenKey& t = g_taken[i];
        if (t.context == context) {
            io.KeysDownDuration[t.vk] = t.duration;
        } else {
            g_taken[kept++] = t;
        }
    }
    g_taken_count = kept;
}

}  // namespace tavrin::gui
