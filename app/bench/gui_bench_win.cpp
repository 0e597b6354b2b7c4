// GUI figures under Wine (printed, not asserted): the Show History request to the list's first
// presented frame, the same after 500 copies made while the window was hidden, a steady frame with
// 1,050 items, and the font atlases at 100 % and 200 %.
#include <windows.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "gui/app/app.hpp"
#include "gui/host/host_win.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/shared/core.hpp"
#include "state/shared/view_requests.hpp"

using namespace tavrin;
using namespace tavrin::gui;

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<ClipItem> many_items(std::size_t n) {
    std::vector<ClipItem> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        items[i].id = "item" + std::to_string(i);
        items[i].kind = "text";
        items[i].preview = "Item number " + std::to_string(i) + " with some text to lay out in its row";
        items[i].chars = items[i].preview.size();
        items[i].lines = 1;
        items[i].copied = 1'700'000'000'000 - static_cast<std::int64_t>(i) * 60'000;
        items[i].source = "Bench";
    }
    return items;
}

}  // namespace

int wmain() {
    const auto data = std::filesystem::temp_directory_path() / ("tavrin-gui-bench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(data);
    // The program's own callback: each copy sends HistoryChanged to the GUI, as in the program.
    auto engine = start_engine(data, true, on_engine_event);
    if (!engine) {
        std::printf("engine: %s\n", engine.error().c_str());
        return 1;
    }
    auto [sender, receiver] = make_ui_event_channel();
    auto core = new_core(std::move(*engine), Prefs{}, data, std::move(sender), false);
    publish_core(core);
    auto host = Host::create(HostOptions{});
    if (!host) {
        std::printf("host: %s\n", host.error().c_str());
        return 1;
    }
    Host& h = **host;
    auto app = create_app(h, core, std::move(receiver), std::nullopt);
    h.tick = [a = app.get()] { app_tick(*a); };
    h.before_new_frame = [a = app.get()](Surface& s) {
        if (s.id() == SurfaceId::Main) raw_input_hook(*a);
    };
    h.main().draw = [a = app.get()] { app_frame(*a); };

    // The shell thread's Show History request to the first presented frame (atlas built, window
    // placed and drawn, every pending event handled).
    auto show_to_first_frame = [&]() {
        const std::uint64_t before = h.frames(SurfaceId::Main);
        const auto t0 = std::chrono::steady_clock::now();
        std::thread([core] { show_history_window(*core, 0); }).detach();
        double elapsed = -1;
        h.tick = [&, a = app.get()] {
            app_tick(*a);
            if (elapsed < 0 && h.frames(SurfaceId::Main) > before) {
                elapsed = ms_since(t0);
                PostQuitMessage(0);
            }
        };
        h.run();
        hide_main_window(*core);
        app_tick(*app);
        return elapsed;
    };

    // 1. Three times: the first is the window's first frame ever (the atlas was built at start).
    for (int round = 0; round < 3; ++round) {
        const double elapsed = show_to_first_frame();
        std::printf("show history to first frame (%s): %.1f ms\n", round == 0 ? "first show" : "again", elapsed);
    }

    // 1b. After 500 copies made while the window was hidden: each queued its HistoryChanged for the
    // first frame.
    constexpr int kHiddenCopies = 500;
    json::Value limit = json::Value::object();
    limit.set("max_items", 1000);  // all of them stay in the history
    if (auto set = settings_set(core->engine, std::move(limit)); !set) {
        std::printf("settings: %s\n", set.error().c_str());
        return 1;
    }
    for (int i = 0; i < kHiddenCopies; ++i) {
        auto copied = fixture_copy_and_poll(core->engine, "Bench", {}, "copied while hidden " + std::to_string(i),
                                            std::nullopt);
        if (!copied) {
            std::printf("copy: %s\n", copied.error().c_str());
            return 1;
        }
    }
    const std::uint64_t reloads_before = app->list.items_generation;
    const double after_copies = show_to_first_frame();
    const auto reloads = static_cast<unsigned long long>(app->list.items_generation - reloads_before);
    std::printf("show history after %d hidden copies to first frame: %.1f ms (%llu reload%s, %zu items)\n",
                kHiddenCopies, after_copies, reloads, reloads == 1 ? "" : "s", app->list.items.size());

    // 2. A steady frame of the list with 1,050 items (only the rows in view are built).
    show_history_window(*core, 0);
    app_tick(*app);
    app->list.items = many_items(1050);
    app->list.selected = app->list.items[500].id;
    app->list.scroll_to_selected = true;
    // The engine's own ListShown must not reload the bench items away: drain it first.
    while (app->events.try_recv()) {
    }
    constexpr int kWarm = 10;
    constexpr int kFrames = 120;
    int frames = 0;
    std::vector<double> times;
    auto frame_start = std::chrono::steady_clock::now();
    h.main().draw = [&, a = app.get()] {
        a->list.query.clear();
        // Under Wine the bench window may lose the focus to nobody: keep the list up regardless.
        a->list_had_focus = false;
        app_frame(*a);
        h.repaint_now(SurfaceId::Main);  // asked inside the frame, so it outlives it: frames back to back
    };
    h.tick = [&, a = app.get()] {
        app_tick(*a);
        const std::uint64_t done = h.frames(SurfaceId::Main);
        if (done > static_cast<std::uint64_t>(frames)) {
            if (frames >= kWarm) times.push_back(ms_since(frame_start));
            frames = static_cast<int>(done);
            frame_start = std::chrono::steady_clock::now();
            if (times.size() >= static_cast<std::size_t>(kFrames)) PostQuitMessage(0);
        }
    };
    frames = static_cast<int>(h.frames(SurfaceId::Main));
    h.repaint_now(SurfaceId::Main);
    h.run();
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        std::printf("steady frame, 1,050 items, 460x540 pt at 100 %%: median %.2f ms, 90th %.2f ms (%zu frames)\n",
                    times[times.size() / 2], times[times.size() * 9 / 10], times.size());
    }

    // 3. Font atlases of one context at 100 % and 200 %.
    for (double scale : {1.0, 2.0}) {
        h.main().set_fixed_scale(scale);
        h.main().fonts_dirty = true;
        int seen = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint64_t before = h.frames(SurfaceId::Main);
        double built = 0;
        h.tick = [&, a = app.get()] {
            app_tick(*a);
            if (h.frames(SurfaceId::Main) > before && seen++ == 0) {
                built = ms_since(t0);
                PostQuitMessage(0);
            }
        };
        h.run();
        std::printf("font atlas at %.0f %%: %zu KiB texture, frame with rebuild %.1f ms\n", scale * 100,
                    h.main().atlas_bytes / 1024, built);
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    ExitProcess(0);
}
