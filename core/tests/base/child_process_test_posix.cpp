#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/env.hpp"
#include "child_process.hpp"

extern char** environ;

namespace tavrin::testing {
namespace {

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(pid_t pid) : pid_(pid) {}
    ~PosixChild() override { kill_and_wait(); }
    void kill_and_wait() override {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    bool running() override {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
        pid_ = -1;  // reaped: never signal a reused id
        return false;
    }

private:
    pid_t pid_;
};

}  // namespace

std::unique_ptr<ChildProcess> start_self(const std::string& name, const std::string& value) {
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return nullptr;

    ScopedEnvVar variable(name, value);  // passed on through environ
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, exe, nullptr, nullptr, argv, environ) != 0) return nullptr;
    return std::make_unique<PosixChild>(pid);
}

}  // namespace tavrin::testing
