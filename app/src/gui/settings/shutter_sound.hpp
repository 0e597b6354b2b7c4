// The shutter sound the "Play a sound" switch plays once when switched on, as a whole WAV file in
// memory: the screenshot's own, built once per process.
#pragma once

#include <string>

namespace tavrin::gui {

const std::string& shutter_sound_bytes();

}  // namespace tavrin::gui
