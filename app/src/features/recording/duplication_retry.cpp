/*
 * Runs the release-then-duplicate loop over callbacks: one attempt at once and one after each of
 * the nine waits, so ten at most, with a stop looked for on both sides of each wait.
 */
#include "features/recording/duplication_retry.hpp"

namespace tavrin::recording {

bool is_transient_duplication_error(std::int32_t hr) {
    return hr == kDxgiAccessLost || hr == kAccessDenied || hr == kDxgiUnsupported;
}

Status<std::int32_t> reopen_duplication(const ReopenSteps& steps) {
    auto stopping = [&] { return steps.stop_asked && steps.stop_asked(); };
    steps.release();
    Status<std::int32_t> got = steps.duplicate();
    for (const std::uint32_t wait : kReopenWaitsMs) {
        // The tenth attempt's answer skips this check and leaves through the last return, whatever
        // its kind.
        if (got || !is_transient_duplication_error(got.error())) return got;
        if (stopping()) return ok_unit;
        steps.sleep_ms(wait);
        if (stopping()) return ok_unit;
        got = steps.duplicate();
    }
    return got;
}

}  // namespace tavrin::recording
