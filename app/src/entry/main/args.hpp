// The command line as the program reads it: which console mode runs, or how a normal start goes.
// Pure and portable; the Windows entry point splits the command line and hands the arguments in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The first that applies wins, in this order.
enum class LaunchMode {
    Version,      // "--version": print the version text
    SelfTest,     // "--self-test"
    Probe,        // "--probe <video>" [--frame <picture>]
    TestCapture,  // "--test-capture <folder>" [--keep]
    Start,        // anything else: the normal (or snapshot) start
};

struct LaunchPlan {
    LaunchMode mode = LaunchMode::Start;

    // Probe
    std::string probe_video;                 // exactly as written
    std::optional<std::string> probe_frame;  // where the first decoded frame goes

    // TestCapture
    std::string capture_folder;
    bool capture_keep = false;

    // Start
    std::optional<std::uint32_t> wait_pid;        // previous copy to wait for; none: no wait
    std::optional<std::string> snapshot_folder;   // snapshot mode when set
    bool snapshot_named = false;  // "--snapshot" appears at all: start-up errors go to stdout
    bool background = false;      // "--background": no start notice

    friend bool operator==(const LaunchPlan&, const LaunchPlan&) = default;
};

// args[0] is the program's own path. Flags are whole arguments compared byte for byte.
LaunchPlan plan_launch(const std::vector<std::string>& args);

// The rest of a "--wait-pid=" argument: an optional "+" and decimal digits up to 4294967295.
std::optional<std::uint32_t> parse_process_id(std::string_view text);

// Lower-level rules, shared with callers that look at single flags.
bool has_flag(const std::vector<std::string>& args, std::string_view flag);
// The argument after the flag's first occurrence; none when that occurrence is the last argument.
std::optional<std::string> flag_value(const std::vector<std::string>& args, std::string_view flag);

inline constexpr std::string_view kWaitPidPrefix = "--wait-pid=";

}  // namespace tavrin
