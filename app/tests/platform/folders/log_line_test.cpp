#include "platform/folders/log_line.hpp"

#include <map>
#include <thread>

#include "folders_fixture.hpp"

namespace tavrin::testing {
namespace {

// "YYYY-MM-DD hh:mm:ss " with digits where the digits go.
bool is_stamp(const std::string& s) {
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    if (s.size() != shape.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
    }
    return true;
}

std::vector<std::string> split_lines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = content.find('\n'); lf != std::string::npos; lf = content.find('\n', start)) {
        lines.push_back(content.substr(start, lf - start));
        start = lf + 1;
    }
    EXPECT_EQ(start, content.size()) << "text after the last line feed";
    return lines;
}

TEST(LogTime, FieldsAreZeroPaddedWithAtLeastFourYearDigits) {
    const struct {
        LocalTime time;
        const char* expected;
    } cases[] = {
        {{2026, 12, 10, 9, 5, 3}, "2026-12-10 09:05:03"},
        {{2027, 2, 3, 7, 4, 9}, "2027-02-03 07:04:09"},
        {{2000, 1, 1, 0, 0, 0}, "2000-01-01 00:00:00"},
        {{1999, 12, 31, 23, 59, 59}, "1999-12-31 23:59:59"},
        {{987, 6, 5, 4, 3, 2}, "0987-06-05 04:03:02"},
        {{12345, 1, 2, 3, 4, 5}, "12345-01-02 03:04:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_log_time(c.time), c.expected);
}

TEST(LogTime, LineIsTimeSpaceMessageAndOneLineFeed) {
    const LocalTime t{2027, 2, 3, 7, 4, 9};
    EXPECT_EQ(format_log_line(t, "started 1.0.2"), "2027-02-03 07:04:09 started 1.0.2\n");
    EXPECT_EQ(format_log_line(t, "a\nb\r\nc"), "2027-02-03 07:04:09 a\nb\r\nc\n");
    EXPECT_EQ(format_log_line(t, ""), "2027-02-03 07:04:09 \n");
}

TEST_F(FoldersTest, LogLineAppendsStampedLinesToTheLogsFolder) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({kNonAsciiFolder})));
    const std::string before = format_log_time(local_time_now());
    log_line("app.log", "started 1.0.2");
    log_line("app.log", "two\nlines");
    log_line("capture.log", "saved \xE2\x80\x9C" "Screenshot\xE2\x80\x9D");
    const std::string after = format_log_time(local_time_now());

    const std::string app = read(in_scratch({kNonAsciiFolder, "Logs", "app.log"}));
    ASSERT_EQ(app.size(), 2 * 20 + std::string("started 1.0.2\ntwo\nlines\n").size()) << app;
    EXPECT_EQ(app.find('\r'), std::string::npos);
    const std::string first_stamp = app.substr(0, 20);
    EXPECT_TRUE(is_stamp(first_stamp)) << first_stamp;
    EXPECT_LE(before, first_stamp.substr(0, 19));
    EXPECT_GE(after, first_stamp.substr(0, 19));
    EXPECT_EQ(app.substr(20, 14), "started 1.0.2\n");
    EXPECT_TRUE(is_stamp(app.substr(34, 20))) << app;
    EXPECT_EQ(app.substr(54), "two\nlines\n");

    const std::string capture = read(in_scratch({kNonAsciiFolder, "Logs", "capture.log"}));
    EXPECT_EQ(capture.substr(20), "saved \xE2\x80\x9C" "Screenshot\xE2\x80\x9D\n");
}

TEST_F(FoldersTest, LogLineIsQuietWhenTheFolderCannotBeMade) {
    { std::ofstream(in_scratch({"blocker"})) << "a file, not a folder"; }
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"blocker", "cache"})));
    log_line("app.log", "lost");
    EXPECT_FALSE(std::filesystem::exists(in_scratch({"blocker", "cache"})));
    EXPECT_EQ(read(in_scratch({"blocker"})), "a file, not a folder");

    // A folder where the log file should be: the line is lost, nothing else happens.
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    std::filesystem::create_directories(in_scratch({"cache", "Logs", "app.log"}));
    log_line("app.log", "lost too");
    EXPECT_TRUE(std::filesystem::is_directory(in_scratch({"cache", "Logs", "app.log"})));
}

TEST_F(FoldersTest, ConcurrentWritersNeverInterleaveLines) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    constexpr int kThreads = 8;
    constexpr int kLines = 150;
    // Long lines of varying length make a split write show.
    auto message = [](int thread, int i) {
        return "t" + std::to_string(thread) + " i" + std::to_string(i) + " " +
               std::string(static_cast<std::size_t>((i * 613 + thread * 97) % 5000), static_cast<char>('a' + thread));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &message] {
            for (int i = 0; i < kLines; ++i) log_line("app.log", message(t, i));
        });
    }
    for (auto& thread : threads) thread.join();

    std::map<std::string, int> seen;
    for (const std::string& line : split_lines(read(in_scratch({"cache", "Logs", "app.log"})))) {
        ASSERT_GE(line.size(), 20u);
        ASSERT_TRUE(is_stamp(line.substr(0, 20))) << line.substr(0, 40);
        seen[line.substr(20)]++;
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[message(t, i)], 1) << t << " " << i;
    }
}

}  // namespace
}  // namespace tavrin::testing
