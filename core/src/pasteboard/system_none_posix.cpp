// Systems without a clipboard the engine can watch; only the test pasteboard works there.
#include <fmt/format.h>

#include "pasteboard/system.hpp"

namespace tavrin {

Result<std::shared_ptr<Pasteboard>, EngineError> start_windows_pasteboard() {
    return err(engine_error(error_code::pasteboard,
                            fmt::format("The clipboard watcher couldn't start: {}",
                                        "this system has no clipboard the engine can watch")));
}

}  // namespace tavrin
