// The operating system's clipboard as a Pasteboard.
#pragma once

#include <memory>

#include "base/engine_error.hpp"
#include "base/result.hpp"
#include "pasteboard/pasteboard.hpp"

namespace tavrin {

// Starts the clipboard watcher and answers the pasteboard, or an error with the code "pasteboard".
Result<std::shared_ptr<Pasteboard>, EngineError> start_windows_pasteboard();

}  // namespace tavrin
