// The program we ship records what the default output device plays, through loopback.
#include "features/recording/loopback_win.hpp"

namespace tavrin::recording {

bool sound_through_loopback() { return true; }

}  // namespace tavrin::recording
