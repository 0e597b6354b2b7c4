/*
 * Checks the ownership rules of Owned with plain ints as handles, so that no system resource is
 * needed. Both traits types append each closed handle to the shared `closed` list, and the tests
 * compare that list to see which handles were closed, how often and in what order. The fixture
 * empties the list before each test.
 */
#include "base/owned.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tavrin {
namespace {

// Handles are ints; 0 is none, and what was closed is written down.
std::vector<int> closed;

// Has no valid(), unlike TwoEmpties, so here an empty handle can be told only by null().
struct IntClose {
    using Handle = int;
    static Handle null() { return 0; }
    static void close(Handle h) { closed.push_back(h); }
};
using IntOwner = Owned<IntClose>;

// Both 0 and -1 mean none; a fresh owner holds -1.
struct TwoEmpties {
    using Handle = int;
    static Handle null() { return -1; }
    static bool valid(Handle h) { return h != 0 && h != -1; }
    static void close(Handle h) { closed.push_back(h); }
};
using TwoEmptiesOwner = Owned<TwoEmpties>;

class OwnedTest : public ::testing::Test {
protected:
    void SetUp() override { closed.clear(); }
};

TEST_F(OwnedTest, ClosesWhatItHoldsOnceWhenItGoes) {
    {
        IntOwner owner(5);
        EXPECT_EQ(owner.get(), 5);
        EXPECT_TRUE(owner);
    }
    EXPECT_EQ(closed, std::vector<int>{5});
}

TEST_F(OwnedTest, AnEmptyOwnerClosesNothing) {
    {
        IntOwner empty;
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.get(), 0);
        // 0 differs from null() here, yet valid() refuses it, so it must not be closed either.
        TwoEmptiesOwner zero(0);
        TwoEmptiesOwner fresh;
        EXPECT_FALSE(zero);
        EXPECT_EQ(fresh.get(), -1);
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(OwnedTest, MovingHandsTheHandleOverAndLeavesNone) {
    {
        IntOwner first(7);
        IntOwner second(std::move(first));
        EXPECT_EQ(first.get(), 0);  // a moved-from owner is empty
        EXPECT_EQ(second.get(), 7);
        IntOwner third(9);
        third = std::move(second);
        // Move assignment closes the 9 that `third` held before it takes over the 7.
        EXPECT_EQ(closed, std::vector<int>{9});
        EXPECT_EQ(third.get(), 7);
        TwoEmptiesOwner a(3);
        TwoEmptiesOwner b(std::move(a));
        EXPECT_EQ(a.get(), -1);
    }
    // Locals go in reverse order of declaration: `b` closes 3, the emptied `a` nothing, then
    // `third` closes 7.
    EXPECT_EQ(closed, (std::vector<int>{9, 3, 7}));
}

TEST_F(OwnedTest, ResetPutAndRelease) {
    IntOwner owner(1);
    owner.reset(2);
    EXPECT_EQ(closed, std::vector<int>{1});
    *owner.put() = 3;
    // put() closes the 2 before handing out the address for a new handle, as an out-parameter
    // needs; otherwise the 2 would be overwritten and leak.
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.release(), 3);
    EXPECT_FALSE(owner);
    owner.reset();
    // release() gave up the 3 without closing it, so this reset() finds nothing to close.
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tavrin
