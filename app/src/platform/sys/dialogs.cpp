#include "platform/sys/dialogs.hpp"

#include <fmt/format.h>

namespace tavrin {

std::string confirm_message_text(std::string_view instruction, std::string_view content) {
    return fmt::format("{}\n\n{}", instruction, content);
}

}  // namespace tavrin
