#include "features/shell/engine_problems.hpp"

namespace tavrin {

ProblemNoticePoster notice_poster(NoticeAction action) {
    return [action = std::move(action)](const Core& core, std::string_view title, std::string_view text,
                                        NoticeRest rest) { post_notice(core, title, text, action, rest); };
}

}  // namespace tavrin
