#include "gui/settings/update_line.hpp"

#include "gui/update/update_status_line.hpp"

namespace tavrin::gui {

UpdateLine settings_update_line(const Core& core) {
    UpdateStatusLine line = update_status_line(core);
    return UpdateLine{std::move(line.text), line.update_ready};
}

}  // namespace tavrin::gui
