#include <array>

#include "selftest/check_groups.hpp"
#include "selftest/self_test.hpp"

namespace tavrin {

namespace {

// In the order the run prints them. Groups whose parts of the program aren't in this build yet
// join here as those parts land.
constexpr std::array<CheckGroup, 10> kGroups{
    run_test_data_checks, run_list_rule_checks, run_shortcut_checks, run_preference_checks,
    run_placement_checks, run_list_checks,      run_tray_checks,     run_windows_checks,
    run_engine_checks,    run_updater_checks,
};

}  // namespace

std::span<const CheckGroup> self_test_groups() { return kGroups; }

bool run_self_test(const LineWriter& write) { return run_check_groups(self_test_groups(), write); }

}  // namespace tavrin
