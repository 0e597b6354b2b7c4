// Balloons one at a time: a notice that comes while another is on screen waits until that one has
// had its time, so that a later notice never takes an earlier one's place (two problems found at one
// start are both told). Pure; the shell thread keeps the queue and the timer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

// How long a balloon has the notification area to itself before the next may replace it: Windows
// shows one for about 5 s, Wine for 10 s.
inline constexpr std::uint32_t kNoticeShowMs = 6'000;
// Notices that may wait; a burst past it (screenshot after screenshot) drops the oldest waiting.
inline constexpr std::size_t kNoticesWaiting = 4;

struct NoticeQueue {
    bool showing = false;  // a balloon is within its time
    std::deque<std::unique_ptr<Notice>> waiting;
};

// A notice to show: given back when it is to be shown now (its time starts), else it waits.
std::unique_ptr<Notice> notice_to_show(NoticeQueue& queue, std::unique_ptr<Notice> notice);

// The balloon on screen had its time: the next to show (its time starts), or none.
std::unique_ptr<Notice> next_notice(NoticeQueue& queue);

}  // namespace tavrin
