#include "gui/settings/shutter_sound.hpp"

#include "features/capture/screenshot.hpp"

namespace tavrin::gui {

const std::string& shutter_sound_bytes() { return shutter_sound(); }

}  // namespace tavrin::gui
