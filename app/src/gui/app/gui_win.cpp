#include <windows.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "gui/app/app.hpp"
#include "gui/app/gui.hpp"
#include "gui/app/views_win.hpp"
#include "gui/host/toolkit_check.hpp"
#include "platform/folders/folders.hpp"
#include "platform/icon_art/app_icon.hpp"

namespace tavrin::gui {

namespace {

// The 64-pixel program icon for the windows' title bars and the taskbar.
HICON make_window_icon() {
    constexpr int kSize = 64;
    const std::vector<std::uint8_t> rgba = app_icon_rgba(kSize);
    std::vector<std::uint8_t> bgra(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        bgra[i] = rgba[i + 2];
        bgra[i + 1] = rgba[i + 1];
        bgra[i + 2] = rgba[i];
        bgra[i + 3] = rgba[i + 3];
    }
    HBITMAP color = CreateBitmap(kSize, kSize, 1, 32, bgra.data());
    HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
    return icon;  // kept for the life of the process, like the window class that uses it
}

}  // namespace

void log_toolkit_check(const char* expression, const char* file, int line) {
    // Only the GUI thread draws, so only it fails a check.
    static std::set<std::pair<std::string, int>> logged;
    if (!logged.emplace(file, line).second) return;
    std::string_view name(file);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    log_line(kAppLog, fmt::format("toolkit check failed: {} ({}:{})", expression, name, line));
}

Status<std::string> run_gui(std::shared_ptr<Core> core, UiEventReceiver events, std::optional<SnapshotRun> snapshot) {
    set_toolkit_check_sink(&log_toolkit_check);
    HostOptions options;
    options.icon = make_window_icon();
    // Snapshot pictures are drawn at two pixels a point on any monitor, and the same on a busy machine.
    if (snapshot) {
        options.fixed_scale = 2.0;
        options.steady_fonts = true;
    }
    auto host = Host::create(options);
    if (!host) return err(std::move(host).error());
    Host& h = **host;
    std::unique_ptr<App> app = create_app(h, std::move(core), std::move(events), std::move(snapshot));
    h.tick = [a = app.get()] { app_tick(*a); };
    h.before_new_frame = [a = app.get()](Surface& s) {
        if (s.id() == SurfaceId::Main) {
            raw_input_hook(*a);
        } else {
            restore_keys();  // the Preview takes its keys too
        }
    };
    h.main().draw = [a = app.get()] { app_frame(*a); };
    h.session_ends = [a = app.get()](bool in_frame) { app_session_ends(*a, in_frame); };
    h.run();
    return ok_unit;
}

}  // namespace tavrin::gui
