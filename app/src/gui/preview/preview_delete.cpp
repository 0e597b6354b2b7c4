#include "gui/preview/preview_delete.hpp"

#include "gui/preview/preview_rules.hpp"

namespace tavrin::gui::preview {

std::string delete_for_good_content(const std::filesystem::path& path) {
    return "\u201C" + file_name_text(path) + "\u201D can\u2019t go to the Recycle Bin and will be deleted for good.";
}

DeleteOutcome run_delete(const DeleteSteps& steps, bool is_video, const std::filesystem::path& path) {
    if (std::optional<std::string> left = steps.left_as_is()) return {false, std::move(left)};
    if (!steps.confirm(delete_instruction(is_video), delete_content(path))) return {};
    steps.let_go();
    const RecycleAnswer answer = steps.recycle();
    switch (answer.kind) {
        case RecycleAnswer::Kind::Recycled: return {true, std::nullopt};
        case RecycleAnswer::Kind::Kept: return {};
        case RecycleAnswer::Kind::Failed: return {false, answer.error};
        case RecycleAnswer::Kind::NotRecyclable: break;
    }
    // The first answer was for the Recycle Bin; deleting for good needs one of its own.
    if (!steps.confirm(delete_instruction(is_video), delete_for_good_content(path))) return {};
    Status<std::string> deleted = steps.delete_for_good();
    if (!deleted) return {false, std::move(deleted).error()};
    return {true, std::nullopt};
}

}  // namespace tavrin::gui::preview
