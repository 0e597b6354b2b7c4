// Which global shortcuts the shell registers, in which order, and the log line it writes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "features/shell/shell_ids.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shortcut/key_names.hpp"

namespace tavrin {

inline constexpr std::uint32_t kModNoRepeat = 0x4000;

// Every id the shell may hold, in the order they are released.
inline constexpr std::array<int, 12> kAllHotkeyIds = {1, 2, 3, 101, 102, 103, 104, 105, 106, 107, 108, 109};

struct HotkeyRequest {
    int id;
    Shortcut shortcut;

    friend bool operator==(const HotkeyRequest&, const HotkeyRequest&) = default;
};

// The shortcuts the preferences ask for, in registration order: show history (1), screenshot (2),
// record (3), then quick paste 1..9 (101..109) when quick paste is on and its modifiers hold
// Ctrl, Alt or Win.
std::vector<HotkeyRequest> hotkey_requests(const Prefs& prefs);

struct HotkeyRegistration {
    std::vector<Shortcut> registered;
    std::vector<HotkeyRequest> refused;  // with their ids, to be tried again

    // The refused shortcuts in the order tried, as Core keeps them.
    std::vector<Shortcut> refused_shortcuts() const;
};

// Tries each request with `try_register` (RegisterHotKey with MOD_NOREPEAT added by the caller).
// The history shortcut is always tried; a later request whose shortcut is already registered is
// skipped, while a duplicate of a refused one is tried again.
HotkeyRegistration register_hotkey_requests(const std::vector<HotkeyRequest>& requests,
                                            const std::function<bool(int id, const Shortcut&)>& try_register);

// Tries again what `last` left refused, in its order, and answers the registration as it now stands.
// A refused request whose shortcut is registered by now (an earlier one of the same keys took it) is
// dropped, as a duplicate of a registered one is at registration. Nothing is tried when nothing was
// refused.
HotkeyRegistration retry_refused(const HotkeyRegistration& last,
                                 const std::function<bool(int id, const Shortcut&)>& try_register);

// "shortcuts: 11 registered" or "shortcuts: 10 registered, refused Win+Alt+V, Win+Alt+S".
std::string hotkey_log_line(const HotkeyRegistration& outcome, KeyCharLookup lookup = key_char);

}  // namespace tavrin
