// The updater's HTTP client over WinHTTP: GET only, no proxy (proxy variables aren't read), no
// redirects followed, 20 s to connect, 60 s for each read, TLS 1.2 or later with the system's
// certificate store. One client per check. Windows only; the thread that made it uses it.
#pragma once

#include <string>
#include <string_view>

#include "features/updater/update_check.hpp"

namespace tavrin {

HttpGet make_winhttp_client(std::string_view user_agent);

// "ClipboardManager/1.0.2 (Windows 10.0.19045; x64)".
std::string update_user_agent(const RunningVersion& running);

// A WinHTTP error code (12xxx) or a system one, as the transport description: the system's words
// and " (os error N)", as os_error_text gives them.
std::string winhttp_error_text(unsigned long code);

}  // namespace tavrin
