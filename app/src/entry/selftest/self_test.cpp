#include "entry/selftest/self_test.hpp"

#include "entry/selftest/test_folder.hpp"

namespace tavrin {

bool run_check_groups(std::span<const CheckGroup> groups, const LineWriter& write) {
    CheckRun run{SelfTestTally{}, write};
    for (CheckGroup group : groups) group(run);
    // Also takes what another run or snapshot mode left there.
    remove_test_folder(self_test_folder());
    print_summary(write, "Self-test", run.tally);
    return run.tally.failed == 0;
}

}  // namespace tavrin
