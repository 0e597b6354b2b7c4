// Test helper for looking at the Software Update page: draws it in each state of the updater,
// light and dark, in the real main window, and writes one PNG per state.
//   update-page-shots.exe FOLDER    prints one "snapshot: wrote …" line per picture; exit 0 when
//                                   every picture was written
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "gui/app/app.hpp"
#include "gui/host/host_win.hpp"
#include "gui/snapshot/snapshot_run.hpp"
#include "platform/console/console.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/shared/core.hpp"
#include "state/shared/view_requests.hpp"

using namespace tavrin;
using namespace tavrin::gui;

namespace {

Manifest release(std::size_t notes, bool critical) {
    Manifest m;
    m.version = "1.0.3";
    m.build = 202612200900ull;
    m.published_at = "2026-12-20T09:00:00Z";
    m.critical = critical;
    for (std::size_t i = 0; i < notes; ++i) {
        m.notes.push_back(i == 0 ? "Pictures from the clipboard keep their transparency when they are pasted into "
                                   "programs that understand it."
                                 : "Improvement number " + std::to_string(i + 1) + ".");
    }
    return m;
}

std::vector<std::pair<std::string, UpdateState>> states() {
    const UpdateError failed{UpdateErrorKind::Download, "127.0.0.1 answered 503 when asked for the latest release."};
    std::vector<std::pair<std::string, UpdateState>> out;
    out.push_back({"idle", UpdateState{}});
    out.push_back({"checking", UpdateState{.status = update_status::Checking{}, .checking = true}});
    out.push_back({"up-to-date", UpdateState{.status = update_status::UpToDate{}}});
    out.push_back({"downloading", UpdateState{.status = update_status::Downloading{release(3, false)}, .checking = true}});
    out.push_back({"ready", UpdateState{.status = update_status::Ready{release(15, true), "x.exe", ""}}});
    out.push_back({"ready-install-failed",
                   UpdateState{.install_message = "The update couldn’t be installed: the installed program isn’t the "
                                                  "downloaded one. You are still using 1.0.2, unchanged.",
                               .status = update_status::Ready{release(0, false), "x.exe", ""}}});
    out.push_back({"ready-previous-left",
                   UpdateState{.install_message = "The update couldn’t be installed: couldn’t move the new program "
                                                  "into place (Access is denied. (os error 5)). The previous program "
                                                  "couldn’t be put back either: it is now C:\\Users\\Anna\\AppData"
                                                  "\\Local\\Programs\\Tavrin\\Tavrin Clipboard Manager.exe.old. "
                                                  "Rename it to “Tavrin Clipboard Manager.exe”, or Tavrin Clipboard "
                                                  "Manager won’t start again once it quits.",
                               .status = update_status::Ready{release(0, false), "x.exe", ""}}});
    // Notes as a hostile manifest may write them: line breaks, a direction override, one very long.
    Manifest hostile = release(0, false);
    hostile.notes = {"First line\nSecond line\r\nThird", "\xE2\x80\xAE" "exe.txt reads backwards",
                     std::string(2000, 'W'), "Tab\there"};
    for (int i = 0; i < 30; ++i) hostile.notes.push_back("Note " + std::to_string(i + 5));
    out.push_back({"ready-hostile-notes", UpdateState{.status = update_status::Ready{hostile, "x.exe", ""}}});
    out.push_back({"failed", UpdateState{.status = update_status::Failed{failed}}});
    const UpdateError cut_off{UpdateErrorKind::Download,
                              "127.0.0.1 answered 503 for the download of version 1.0.3. It will be tried again later."};
    out.push_back({"failed-update", UpdateState{.status = update_status::Failed{cut_off, true}}});
    // With automatic checks off, nothing tries again, and the message says to check again from this
    // page: the page leaves that sentence out beside its Try Again.
    const UpdateError check_again{UpdateErrorKind::Download, "127.0.0.1 took too long to send the download of "
                                                             "version 1.0.3. Check again from Software Update."};
    out.push_back({"failed-update-check-again", UpdateState{.status = update_status::Failed{check_again, true}}});
    out.push_back({"idle-starting", UpdateState{.checking = true}});
    out.push_back({"updated-note", UpdateState{.installed_note = InstalledNote{"1.0.2", {"Faster start.", "Fixes."}},
                                               .status = update_status::UpToDate{}}});
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 64;
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    const auto data = std::filesystem::temp_directory_path() / ("tavrin-update-shots-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(data);
    auto engine = start_engine(data, true, {});
    if (!engine) return 1;
    auto [sender, receiver] = make_ui_event_channel();
    // Snapshot flag: no automatic check, no preferences written.
    auto core = new_core(std::move(*engine), Prefs{}, data, std::move(sender), true);
    auto host = Host::create(HostOptions{});
    if (!host) return 1;
    Host& h = **host;
    auto app = create_app(h, core, std::move(receiver), std::nullopt);
    h.before_new_frame = [a = app.get()](Surface& s) {
        if (s.id() == SurfaceId::Main) raw_input_hook(*a);
    };
    h.main().draw = [a = app.get()] { app_frame(*a); };

    bool all = true;
    for (const bool dark : {false, true}) {
        for (const auto& [name, state] : states()) {
            core->update.set(state);
            request_view(*core, View::Update);
            std::atomic<bool> done{false};
            const std::uint64_t start = h.frames(SurfaceId::Main);
            bool asked = false;
            h.tick = [&, a = app.get()] {
                app_tick(*a);
                // The theme is the one asked for, not the system's: pretend it was just read.
                a->dark = dark;
                a->theme_checked_at = 1e12;
                if (!asked && h.frames(SurfaceId::Main) > start + 4) {
                    asked = true;
                    const auto path = folder / path_from_utf8(name + (dark ? "-dark.png" : "-light.png"));
                    h.main().picture = [&, path](std::string rgba, std::uint32_t w, std::uint32_t hgt) {
                        const SavedPicture saved = save_snapshot_picture(path, {rgba.begin(), rgba.end()}, w, hgt);
                        console_write(saved.line + "\n");
                        all = all && saved.ok;
                        done = true;
                        PostQuitMessage(0);
                    };
                }
                h.repaint_now(SurfaceId::Main);
            };
            h.run();
            all = all && done.load();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    ExitProcess(all ? 0 : 1);
}
