#include "gui/theme/dark_mode.hpp"

namespace tavrin::gui {

bool dark_mode_from_value(std::optional<std::uint32_t> apps_use_light_theme) {
    return apps_use_light_theme.has_value() && *apps_use_light_theme == 0;
}

}  // namespace tavrin::gui
