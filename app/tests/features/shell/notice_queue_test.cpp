// Balloons one at a time: a later notice waits for the one on screen instead of replacing it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "features/shell/notice_queue.hpp"

namespace tavrin {
namespace {

std::unique_ptr<Notice> notice(const std::string& title, NoticeAction action = notice_action::None{}) {
    return std::make_unique<Notice>(Notice{title, title + " text", std::move(action)});
}

std::string title_of(const std::unique_ptr<Notice>& n) { return n ? n->title : "<none>"; }

TEST(NoticeQueue, ALaterNoticeWaitsForTheOneOnScreen) {
    NoticeQueue queue;
    // Two problems found at one start: the history's, then the preferences'.
    EXPECT_EQ(title_of(notice_to_show(queue, notice("There was a problem with the history files"))),
              "There was a problem with the history files");
    EXPECT_EQ(title_of(notice_to_show(queue, notice("Your preferences couldn't be read"))), "<none>");
    // The first had its time: the second shows; then nothing is left and the next shows at once.
    EXPECT_EQ(title_of(next_notice(queue)), "Your preferences couldn't be read");
    EXPECT_EQ(title_of(next_notice(queue)), "<none>");
    EXPECT_FALSE(queue.showing);
    EXPECT_EQ(title_of(notice_to_show(queue, notice("Screenshot taken"))), "Screenshot taken");
}

TEST(NoticeQueue, ABurstKeepsTheNewestAndSaysTheSameOnce) {
    NoticeQueue queue;
    ASSERT_TRUE(notice_to_show(queue, notice("first")));
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(notice_to_show(queue, notice("n" + std::to_string(i))));
    // The same words again: one balloon, clicked to the newer action.
    EXPECT_FALSE(notice_to_show(queue, notice("n6", notice_action::OpenSettings{})));
    ASSERT_EQ(queue.waiting.size(), kNoticesWaiting);
    std::string order;
    while (std::unique_ptr<Notice> next = next_notice(queue)) {
        order += next->title + " ";
        if (next->title == "n6") {
            EXPECT_TRUE(std::holds_alternative<notice_action::OpenSettings>(next->action));
        }
    }
    EXPECT_EQ(order, "n3 n4 n5 n6 ");
    EXPECT_FALSE(notice_to_show(queue, nullptr));
}

}  // namespace
}  // namespace tavrin
