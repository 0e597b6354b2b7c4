// A writer killed at any moment must leave either the old or the new file, never a torn one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "base/atomic_file.hpp"
#include "base/env.hpp"
#include "base/fnv.hpp"
#include "base/text.hpp"
#include "child_process.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

constexpr const char* kWriterVar = "TAVRIN_TEST_ATOMIC_WRITER_TARGET";

// A record whose last line is the hash of everything before it; sizes vary so a torn
// or truncated file cannot pass.
std::string make_record(std::uint64_t n) {
    std::string body = "{\"n\": " + std::to_string(n) + ", \"pad\": \"";
    body.append(static_cast<std::size_t>((n * 7919) % 200000), static_cast<char>('a' + n % 26));
    body += "\"}\n";
    return body + hex16(fnv1a64(body)) + "\n";
}

// The record's number, or nullopt when the content is not one intact record.
std::optional<std::uint64_t> check_record(const std::string& content) {
    const std::string prefix = "{\"n\": ";
    if (content.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::uint64_t n = std::strtoull(content.c_str() + prefix.size(), nullptr, 10);
    if (content != make_record(n)) return std::nullopt;
    return n;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Child side: rewrites the target until killed (or for 60 s, should the parent die first).
[[noreturn]] void run_writer(const std::filesystem::path& target) {
    std::uint64_t n = 0;
    if (auto current = read_file(target)) n = check_record(*current).value_or(0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        ++n;
        const FlushMode mode = n % 2 == 0 ? FlushMode::flush : FlushMode::no_flush;
        // A failed round (say, the parent is reading the target) is simply tried again.
        (void)write_file_atomic(target, temp_path_replacing_extension(target), make_record(n), mode);
    }
    std::_Exit(3);
}

const bool kIsWriterChild = [] {
    if (auto target = env_var(kWriterVar)) run_writer(path_from_utf8(*target));
    return false;
}();

TEST(AtomicFileKill, RecordHelpersRejectTornContent) {
    const std::string record = make_record(42);
    EXPECT_EQ(check_record(record), 42u);
    EXPECT_EQ(check_record(record.substr(0, record.size() / 2)), std::nullopt);
    std::string flipped = record;
    flipped[10] ^= 1;
    EXPECT_EQ(check_record(flipped), std::nullopt);
    EXPECT_EQ(check_record(""), std::nullopt);
}

TEST(AtomicFileKill, KilledWriterNeverLeavesATornTarget) {
    ASSERT_FALSE(kIsWriterChild);
    const testing::ScratchDir dir("kill-test");
    const auto target = dir / "pinned.json";

    std::mt19937 random(12345);
    std::uint64_t last = 0;
    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
        auto child = testing::start_self(kWriterVar, path_to_utf8(target));
        ASSERT_NE(child, nullptr);

        // Wait until this child has replaced the target at least once, then kill it mid-loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::uint64_t seen = last;
        while (seen == last && std::chrono::steady_clock::now() < deadline && child->running()) {
            if (auto content = read_file(target)) {
                if (auto n = check_record(*content)) seen = *n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GT(seen, last) << "round " << round << ": the writer made no progress";
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 25));
        child->kill_and_wait();

        const auto content = read_file(target);
        ASSERT_TRUE(content.has_value()) << "round " << round;
        const auto n = check_record(*content);
        ASSERT_TRUE(n.has_value()) << "round " << round << ": torn target of " << content->size() << " bytes";
        EXPECT_GE(*n, seen);
        last = *n;
    }
}

}  // namespace
}  // namespace tavrin
