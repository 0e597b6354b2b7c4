// Wine exposes no loopback: the copy with the test services records what the default capture endpoint
// hears (the test's null sink monitor).
#include "features/recording/loopback_win.hpp"

namespace tavrin::recording {

bool sound_through_loopback() { return false; }

}  // namespace tavrin::recording
