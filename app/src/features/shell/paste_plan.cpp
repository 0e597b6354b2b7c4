#include "features/shell/paste_plan.hpp"

namespace tavrin {

bool can_take_paste(const WindowFacts& window) { return !window.ours && !window.shell; }

bool is_app_window(const WindowFacts& window) {
    return can_take_paste(window) && window.visible && !window.minimised && !window.tool && !window.cloaked;
}

std::vector<PasteKeyInput> menu_mask_inputs() { return {{vk::kUnassigned, false}, {vk::kUnassigned, true}}; }

std::vector<PasteKeyInput> paste_key_inputs(std::span<const std::uint16_t> held) {
    std::vector<PasteKeyInput> inputs;
    if (!held.empty()) {
        inputs = menu_mask_inputs();
        for (std::uint16_t key : held) inputs.push_back({key, true});
    }
    inputs.push_back({vk::kControl, false});
    inputs.push_back({vk::kV, false});
    inputs.push_back({vk::kV, true});
    inputs.push_back({vk::kControl, true});
    return inputs;
}

}  // namespace tavrin
