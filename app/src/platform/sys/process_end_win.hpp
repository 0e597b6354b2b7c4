// How this program's process ends, once it may (the quit is over, a console mode is done): at once,
// without the C runtime's exit. Other threads may still be at work then (a paste, an update check, a
// clipboard watcher or a recording whose wait ran out): the static destructors and the libraries'
// detach would run beside them, or wait forever on what they hold, where nothing bounds the end.
#pragma once

namespace tavrin {

// The exit code of an end that didn't go in order: a step of the quit or of the end ran out of time
// and the process was ended by force.
inline constexpr int kEndCutShortExitCode = 3;

// Any thread: writes out what the C streams hold, then ends the process with `code`. Nothing else
// runs after: no static destructor, no at-exit call, no library's detach.
[[noreturn]] void end_process(int code);

}  // namespace tavrin
