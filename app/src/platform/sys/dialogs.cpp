/*
 * Composes the plain texts that the message boxes show in place of task dialogs.
 */
#include "platform/sys/dialogs.hpp"

#include <fmt/format.h>

namespace tavrin {

std::string confirm_message_text(std::string_view instruction, std::string_view content) {
    return fmt::format("{}\n\n{}", instruction, content);
}

std::string question_message_text(const SelfEndingQuestion& question) {
    std::string text = confirm_message_text(question.instruction, question.content);
    // A message box has fixed captions, so the labels are spelled out: "Save" and "Discard" give
    // "Retry: Save. Cancel: Discard."
    if (question.buttons.size() >= 2) {
        text += fmt::format("\n\nRetry: {}. Cancel: {}.", question.buttons[0].label, question.buttons[1].label);
    }
    return text;
}

}  // namespace tavrin
