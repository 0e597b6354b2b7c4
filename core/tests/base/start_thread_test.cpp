#include "base/start_thread.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace tavrin {
namespace {

TEST(StartThread, RunsTheBodyOnANewThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ran_on;
    auto thread = start_thread("test-body", [&ran_on] { ran_on = std::this_thread::get_id(); });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_NE(ran_on, std::thread::id());
    EXPECT_NE(ran_on, caller);
}

TEST(StartThread, TheBodyMayOwnWhatItCarries) {
    auto value = std::make_unique<int>(7);
    int seen = 0;
    auto thread = start_thread("test-owned", [value = std::move(value), &seen]() mutable {
        const std::unique_ptr<int> mine = std::move(value);
        seen = *mine;
    });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_EQ(seen, 7);
}

#if defined(__linux__)
TEST(StartThread, TheThreadCarriesItsName) {
    std::string name;
    auto thread = start_thread("test-named", [&name] {
        char buffer[16] = {};
        if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) == 0) name = buffer;
    });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_EQ(name, "test-named");
}
#endif

}  // namespace
}  // namespace tavrin
