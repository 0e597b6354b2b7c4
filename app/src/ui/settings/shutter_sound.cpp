#include "ui/settings/shutter_sound.hpp"

namespace tavrin::ui {

// Stand-in: this build has no shutter sound yet.
const std::string& shutter_sound_bytes() {
    static const std::string none;
    return none;
}

}  // namespace tavrin::ui
