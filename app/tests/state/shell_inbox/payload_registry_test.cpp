#include "state/shell_inbox/payload_registry.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

struct Box {
    std::string text;
};

TEST(PostedPayloads, OnlyWhatWasHandedOverComesBackOnce) {
    PostedPayloads<Box> posted;
    const std::uintptr_t a = posted.hand_over(std::make_unique<Box>(Box{"a"}));
    const std::uintptr_t b = posted.hand_over(std::make_unique<Box>(Box{"b"}));
    EXPECT_NE(a, 0u);
    EXPECT_EQ(posted.pending(), 2u);

    Box forged{"forged"};
    EXPECT_EQ(posted.take(reinterpret_cast<std::uintptr_t>(&forged)), nullptr);
    EXPECT_EQ(posted.take(0), nullptr);
    EXPECT_EQ(posted.take(a + 1), nullptr);

    auto got_b = posted.take(b);
    ASSERT_NE(got_b, nullptr);
    EXPECT_EQ(got_b->text, "b");
    EXPECT_EQ(posted.take(b), nullptr);  // a replayed message finds nothing
    EXPECT_EQ(posted.pending(), 1u);
    EXPECT_EQ(posted.hand_over(nullptr), 0u);
    EXPECT_EQ(posted.take(a)->text, "a");
}

TEST(PostedPayloads, ManyThreadsHandOverAndOneTakes) {
    PostedPayloads<Box> posted;
    std::vector<std::uintptr_t> keys(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                keys[static_cast<std::size_t>(t * 100 + i)] =
                    posted.hand_over(std::make_unique<Box>(Box{std::to_string(t * 100 + i)}));
            }
        });
    }
    for (auto& th : threads) th.join();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto box = posted.take(keys[i]);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, std::to_string(i));
    }
    EXPECT_EQ(posted.pending(), 0u);
}

TEST(LentPayloads, ValidOnlyWhileLent) {
    LentPayloads<Box> lent;
    Box record{"entries"};
    std::uintptr_t key = 0;
    {
        LentPayloads<Box>::Lease lease(lent, record);
        key = lease.lparam();
        EXPECT_EQ(lent.find(key), &record);
        Box other;
        EXPECT_EQ(lent.find(reinterpret_cast<std::uintptr_t>(&other)), nullptr);
    }
    EXPECT_EQ(lent.find(key), nullptr);
    EXPECT_EQ(lent.find(0), nullptr);
}

}  // namespace
}  // namespace tavrin
