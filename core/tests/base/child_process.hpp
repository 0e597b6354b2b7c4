// Re-running the test binary itself as a child process, for tests that must kill a writer.
#pragma once

#include <memory>
#include <string>

namespace tavrin::testing {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Kills the child at once (no clean-up in the child) and waits until it is gone.
    virtual void kill_and_wait() = 0;
    // True while the child runs.
    virtual bool running() = 0;
};

// Starts this test binary again with the environment variable `name` set to `value` (UTF-8);
// null when the start fails.
std::unique_ptr<ChildProcess> start_self(const std::string& name, const std::string& value);

}  // namespace tavrin::testing
