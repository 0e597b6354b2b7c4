// No HTTP client outside Windows: a check can't start, and says so through the update state.
#include "features/updater/update_check.hpp"

namespace tavrin {

CheckLauncher real_check_launcher() {
    return [](UpdateJob) { return false; };
}

}  // namespace tavrin
