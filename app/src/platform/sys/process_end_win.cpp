#include "platform/sys/process_end_win.hpp"

#include <windows.h>

#include <cstdio>

namespace tavrin {

void end_process(int code) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // Ending its own process it doesn't return; should it fail, the ordinary end.
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace tavrin
