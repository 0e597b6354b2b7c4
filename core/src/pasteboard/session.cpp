#include <algorithm>

#include "pasteboard/pasteboard.hpp"

namespace tavrin {

bool same_pasteboard_session(const PasteboardSession& a, const PasteboardSession& b) {
    if (a.logon.empty() || a.logon != b.logon) return false;
    // In unsigned arithmetic: a time read from a file may be anything.
    const auto later = static_cast<std::uint64_t>(std::max(a.system_started_ms, b.system_started_ms));
    const auto earlier = static_cast<std::uint64_t>(std::min(a.system_started_ms, b.system_started_ms));
    return later - earlier <= static_cast<std::uint64_t>(system_start_slack_ms);
}

}  // namespace tavrin
