// How the process ends after the quit, seen from outside: a child process of this test program
// quits as the program does and ends the way the program's main thread ends it; the marks it leaves
// in a file tell what ran before the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/start_thread.hpp"
#include "base/text.hpp"
#include "features/shell/quit_win.hpp"
#include "features/shell/shell_internal_win.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/process_end_win.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_program_win.hpp"

namespace tavrin {
namespace {

// Names the child's folder: its data and cache folders, and its marks.
constexpr wchar_t kChildFolderVar[] = L"TAVRIN_TEST_QUIT_END_IN";

void mark(const std::filesystem::path& marks, std::string_view line) {
    if (FILE* f = _wfopen(marks.c_str(), L"ab")) {
        std::fprintf(f, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fclose(f);
    }
}

// A static object: the C runtime's exit destroys it, while the program's other threads may still
// be at work.
struct StaticMark {
    std::filesystem::path marks;
    ~StaticMark() { mark(marks, "static destructor"); }
};

// The child: a Core over a test engine, a shell thread whose end takes a while (its windows go
// slowly on a busy machine), the quit, and then the main thread's end as the program's.
TEST(QuitEnd, DISABLED_Child) {
    wchar_t folder_text[MAX_PATH] = {};
    ASSERT_NE(GetEnvironmentVariableW(kChildFolderVar, folder_text, MAX_PATH), 0u);
    const std::filesystem::path folder(folder_text);
    const std::filesystem::path marks = folder / "marks.txt";
    static const StaticMark static_mark{marks};
    ASSERT_TRUE(set_env_var(kCacheDirVar, path_to_utf8(folder / "cache")));
    std::filesystem::create_directories(folder / "data");
    auto engine = testing::start_fixture_engine(folder / "data");
    ASSERT_TRUE(engine.ok()) << engine.error();
    testing::CoreAndEvents made = testing::make_core(std::move(engine).value(), Prefs{}, folder / "data");
    const std::shared_ptr<Core> core = made.core;

    auto [report, reported] = make_channel<std::monostate>();
    ShellHooks hooks;
    hooks.end_process = [marks](bool gui_stopped) {
        end_process_after_quit(gui_stopped);
        Sleep(500);
        mark(marks, "shell thread ending");
    };
    ASSERT_TRUE(start_detached_thread("shell", [report = std::move(report), core, hooks = std::move(hooks)]() mutable {
                    shell_thread_run(std::move(report), core, false, std::move(hooks));
                }).ok());
    ASSERT_EQ(reported.recv_for(std::chrono::seconds(30)), RecvStatus::Received);

    const bool in_order = wait_for_quit_end(*core);
    mark(marks, in_order ? "ending" : "ending cut short");
    end_process(in_order ? 0 : kEndCutShortExitCode);
}

// The main thread ends the process only once the shell thread is over (its window gone), and it
// ends it without the C runtime's exit: no static destructor runs beside threads still at work.
TEST(QuitEnd, TheProcessEndsAfterTheShellThreadWithoutStaticDestructors) {
    testing::ScratchDir folder("quit-end");
    const std::optional<DWORD> code =
        testing::run_test_program(L"--gtest_also_run_disabled_tests --gtest_filter=QuitEnd.DISABLED_Child",
                                  {{kChildFolderVar, folder.path().wstring()}}, std::chrono::seconds(60));
    EXPECT_EQ(code, std::optional<DWORD>(0));
    EXPECT_EQ(testing::read_file(folder / "marks.txt"), "shell thread ending\nending\n");
    const std::string log = testing::read_file(folder / "cache" / "Logs" / "app.log");
    EXPECT_TRUE(log.ends_with(" quit\n")) << log;
}

}  // namespace
}  // namespace tavrin
