#include "entry/main/args.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace tavrin {

bool has_flag(const std::vector<std::string>& args, std::string_view flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

std::optional<std::string> flag_value(const std::vector<std::string>& args, std::string_view flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

std::optional<std::uint32_t> parse_process_id(std::string_view text) { return parse_decimal_u32(text); }

namespace {

// Only the first argument after the program path that starts with the prefix counts, even when
// its number is unusable.
std::optional<std::uint32_t> wait_pid_of(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a.starts_with(kWaitPidPrefix)) return parse_process_id(a.substr(kWaitPidPrefix.size()));
    }
    return std::nullopt;
}

}  // namespace

LaunchPlan plan_launch(const std::vector<std::string>& args) {
    LaunchPlan plan;
    if (has_flag(args, "--version")) {
        plan.mode = LaunchMode::Version;
        return plan;
    }
    if (has_flag(args, "--self-test")) {
        plan.mode = LaunchMode::SelfTest;
        return plan;
    }
    if (auto video = flag_value(args, "--probe")) {
        plan.mode = LaunchMode::Probe;
        plan.probe_video = std::move(*video);
        plan.probe_frame = flag_value(args, "--frame");
        return plan;
    }
    if (auto folder = flag_value(args, "--test-capture")) {
        plan.mode = LaunchMode::TestCapture;
        plan.capture_folder = std::move(*folder);
        plan.capture_keep = has_flag(args, "--keep");
        return plan;
    }
    plan.mode = LaunchMode::Start;
    plan.wait_pid = wait_pid_of(args);
    plan.snapshot_folder = flag_value(args, "--snapshot");
    plan.snapshot_named = has_flag(args, "--snapshot");
    plan.background = has_flag(args, "--background");
    return plan;
}

}  // namespace tavrin
