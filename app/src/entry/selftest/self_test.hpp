// `--self-test`: the program's built-in check of its own rules, printed as groups of named checks
// and a summary. It works only in its own folders under the cache folder's SelfTest folder and
// never touches the user's history, preferences, capture folders or sign-in entry.
#pragma once

#include <span>

#include "entry/selftest/check_run.hpp"

namespace tavrin {

// One group: prints its header, then one line per check.
using CheckGroup = void (*)(CheckRun& run);

// The run's frame around `groups`: a fresh tally, the groups in order, the SelfTest folder
// removed, then the "Self-test" summary. True when nothing failed.
bool run_check_groups(std::span<const CheckGroup> groups, const LineWriter& write);

// Every group of this build, in the order the run prints them. (Windows only.)
std::span<const CheckGroup> self_test_groups();

// The whole self-test. (Windows only.)
bool run_self_test(const LineWriter& write);

}  // namespace tavrin
