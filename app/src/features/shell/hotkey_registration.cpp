#include "features/shell/hotkey_registration.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace tavrin {

std::vector<HotkeyRequest> hotkey_requests(const Prefs& prefs) {
    std::vector<HotkeyRequest> out;
    if (prefs.show_history) out.push_back({static_cast<int>(HotkeyId::ShowHistory), *prefs.show_history});
    if (prefs.screenshot.shortcut) out.push_back({static_cast<int>(HotkeyId::Screenshot), *prefs.screenshot.shortcut});
    if (prefs.recording.shortcut) out.push_back({static_cast<int>(HotkeyId::Record), *prefs.recording.shortcut});
    if (prefs.quick_paste && (prefs.quick_mods & (kModCtrl | kModAlt | kModWin)) != 0) {
        for (std::uint32_t n = 1; n <= 9; ++n) {
            out.push_back({100 + static_cast<int>(n), Shortcut{0x30 + n, prefs.quick_mods & 0xF}});
        }
    }
    return out;
}

namespace {

// Tries each request in order into `outcome`: one whose shortcut is registered already (by an
// earlier request) is skipped, neither registered twice nor refused.
void try_requests(HotkeyRegistration& outcome, const std::vector<HotkeyRequest>& requests,
                  const std::function<bool(int id, const Shortcut&)>& try_register) {
    for (const HotkeyRequest& r : requests) {
        if (std::find(outcome.registered.begin(), outcome.registered.end(), r.shortcut) != outcome.registered.end()) {
            continue;
        }
        if (try_register(r.id, r.shortcut)) {
            outcome.registered.push_back(r.shortcut);
        } else {
            outcome.refused.push_back(r);
        }
    }
}

}  // namespace

HotkeyRegistration register_hotkey_requests(const std::vector<HotkeyRequest>& requests,
                                            const std::function<bool(int id, const Shortcut&)>& try_register) {
    HotkeyRegistration outcome;
    try_requests(outcome, requests, try_register);
    return outcome;
}

HotkeyRegistration retry_refused(const HotkeyRegistration& last,
                                 const std::function<bool(int id, const Shortcut&)>& try_register) {
    HotkeyRegistration outcome;
    outcome.registered = last.registered;
    try_requests(outcome, last.refused, try_register);
    return outcome;
}

std::vector<Shortcut> HotkeyRegistration::refused_shortcuts() const {
    std::vector<Shortcut> out;
    out.reserve(refused.size());
    for (const HotkeyRequest& r : refused) out.push_back(r.shortcut);
    return out;
}

std::string hotkey_log_line(const HotkeyRegistration& outcome, KeyCharLookup lookup) {
    std::string line = fmt::format("shortcuts: {} registered", outcome.registered.size());
    for (std::size_t i = 0; i < outcome.refused.size(); ++i) {
        line += i == 0 ? ", refused " : ", ";
        const Shortcut& refused = outcome.refused[i].shortcut;
        line += shortcut_text(refused.vk, refused.mods, lookup);
    }
    return line;
}

}  // namespace tavrin
