#include "features/shell/notice_queue.hpp"

namespace tavrin {

std::unique_ptr<Notice> notice_to_show(NoticeQueue& queue, std::unique_ptr<Notice> notice) {
    if (notice == nullptr) return nullptr;
    if (!queue.showing) {
        queue.showing = true;
        return notice;
    }
    // The same words again say nothing new: one balloon, with the newer click action.
    for (std::unique_ptr<Notice>& waiting : queue.waiting) {
        if (waiting->title == notice->title && waiting->text == notice->text) {
            waiting = std::move(notice);
            return nullptr;
        }
    }
    if (queue.waiting.size() >= kNoticesWaiting) queue.waiting.pop_front();
    queue.waiting.push_back(std::move(notice));
    return nullptr;
}

std::unique_ptr<Notice> next_notice(NoticeQueue& queue) {
    if (queue.waiting.empty()) {
        queue.showing = false;
        return nullptr;
    }
    std::unique_ptr<Notice> next = std::move(queue.waiting.front());
    queue.waiting.pop_front();
    queue.showing = true;
    return next;
}

}  // namespace tavrin
