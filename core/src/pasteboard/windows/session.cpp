// What the clipboard's sequence numbers belong to. Windows counts them per window station, from its
// start: they go on across restarts of the program, and start again with another logon or another
// start of the system.
#include <chrono>

#include <fmt/format.h>

#include "base/handles_win.hpp"
#include "pasteboard/windows/clipboard.hpp"

namespace tavrin {

namespace {

// The id Windows gives this logon session (unique until the system starts again); empty when the
// process token can't tell.
std::string logon_id() {
    HANDLE raw = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw) == FALSE) return {};
    KernelHandle token(raw);
    TOKEN_STATISTICS statistics{};
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenStatistics, &statistics, sizeof statistics, &size) == FALSE) return {};
    const LUID id = statistics.AuthenticationId;
    return fmt::format("{:08x}{:08x}", static_cast<std::uint32_t>(id.HighPart), id.LowPart);
}

}  // namespace

PasteboardSession windows_clipboard_session() {
    using namespace std::chrono;
    // The tick count runs on through sleep and hibernation, so this stays the same while the system runs
    // (but for adjustments of the clock).
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return {logon_id(), now - static_cast<std::int64_t>(GetTickCount64())};
}

}  // namespace tavrin
