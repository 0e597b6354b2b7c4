// The updater's part of Core, as far as start-up fills it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "state/shared/release.hpp"

namespace tavrin {

// The after-update note, read once at start from installed.json.
struct InstalledNote {
    std::string to;                  // the version now running
    std::vector<std::string> notes;  // release notes, in file order

    friend bool operator==(const InstalledNote&, const InstalledNote&) = default;
};

namespace update_status {
struct Idle {
    friend bool operator==(Idle, Idle) = default;
};
struct Checking {
    friend bool operator==(Checking, Checking) = default;
};
struct UpToDate {
    friend bool operator==(UpToDate, UpToDate) = default;
};
struct Downloading {
    Manifest manifest;  // the release being fetched
    friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Ready {
    Manifest manifest;              // the staged release
    std::filesystem::path program;  // the staged new program
    // Lowercase hex SHA-256 of the verified program bytes. The staged file sits in a folder the
    // user can write to for days, so the install compares against this, not against that file.
    std::string program_sha256;
    friend bool operator==(const Ready&, const Ready&) = default;
};
struct Failed {
    UpdateError error;
    // The check had found a release to install and failed on its download, its checks or its
    // staging; otherwise the check itself failed (the site, the release information, the rules).
    bool updating = false;
    friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace update_status

using UpdateStatus = std::variant<update_status::Idle, update_status::Checking, update_status::UpToDate,
                                  update_status::Downloading, update_status::Ready, update_status::Failed>;

// The last check that ended failed: what the last check is shown as once its Failed status is
// dismissed. (A check that worked is the preferences' last_update_check.)
struct FailedCheck {
    double at = 0;          // seconds since 1970
    bool updating = false;  // Failed's `updating`
    friend bool operator==(const FailedCheck&, const FailedCheck&) = default;
};

// A release whose download was refused for what it is (the Windows it needs, its signature, its
// contents): asking for it again would only bring the same bytes and the same answer, so it isn't
// downloaded again while the site offers it. The whole release information is part of it: a
// listing the site corrected (another signature, size or checksum) is another release, even for
// the same zip.
struct RefusedRelease {
    Manifest manifest;  // as the site announced it
    UpdateError error;  // why it was refused
    friend bool operator==(const RefusedRelease&, const RefusedRelease&) = default;
};

struct UpdateState {
    std::optional<std::string> install_message;
    std::optional<InstalledNote> installed_note;
    UpdateStatus status = update_status::Idle{};
    double next_auto_check = 0;  // seconds since 1970
    // Since the last check that worked; in memory only, as a start checks again soon.
    std::optional<FailedCheck> last_failed;
    bool checking = false;       // an "updates" thread runs
    bool asked = false;          // the running or last check was asked for by the user
    // The version skipped on the page while a check ran: that check ends Idle, not Ready for it.
    std::optional<std::string> skipped_during_check;
    // The last release refused after its download; in memory only, as a start may try it once more.
    std::optional<RefusedRelease> refused;

    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

}  // namespace tavrin
