// GUI figures under Wine (printed, not asserted): the Show History request to the list's first
// presented frame, the same after 500 copies made while the window was hidden, a steady frame with
// 1,050 items, the font atlases at 100 % and 200 %, and the memory and textures of the process
// after a scroll through 1,000 pictures, with the list shown and hidden.
#include <windows.h>
#include <psapi.h>

#include <GL/gl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/picture.hpp"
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

// A 640 x 480 picture whose thumbnail is 480 x 360, a gradient tinted by `n` so that each is new.
Picture bench_picture(int n) {
    Picture p;
    p.width = 640;
    p.height = 480;
    p.rgba.resize(std::size_t{p.width} * p.height * 4);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            unsigned char* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
            px[0] = static_cast<unsigned char>(x * 255 / p.width);
            px[1] = static_cast<unsigned char>(y * 255 / p.height);
            px[2] = static_cast<unsigned char>(n * 37);
            px[3] = static_cast<unsigned char>(255 - n / 256);
        }
    }
    return p;
}

// The process's working set and private bytes, in MiB (Wine gives no private bytes: 0).
struct Memory {
    double working_set_mib = 0;
    double private_mib = 0;
};
Memory process_memory() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return {};
    return {static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0),
            static_cast<double>(counters.PrivateUsage) / (1024.0 * 1024.0)};
}

// Median, 90th percentile and longest of a set of times.
void print_times(const char* what, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.2f ms, 90th %.2f ms, longest %.2f ms (%zu frames)\n", what, times[times.size() / 2],
                times[times.size() * 9 / 10], times.back(), times.size());
}

// The GL textures alive in the shared context and their bytes (RGBA, level 0), the fonts' and the
// icon's included: every name below a fresh one is asked.
struct Textures {
    std::size_t count = 0;
    double mib = 0;
};
Textures live_textures() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    Textures t;
    for (GLuint name = 1; name < probe; ++name) {
        if (glIsTexture(name) == GL_FALSE) continue;
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        ++t.count;
        t.mib += static_cast<double>(w) * h * 4 / (1024.0 * 1024.0);
    }
    glDeleteTextures(1, &probe);
    return t;
}

void print_memory(const char* when) {
    const Memory m = process_memory();
    const Textures t = live_textures();
    const std::string private_bytes = m.private_mib > 0 ? fmt::format(", private {:.0f} MiB", m.private_mib) : "";
    std::printf("%s: working set %.0f MiB%s; %zu GL textures, %.1f MiB\n", when, m.working_set_mib,
                private_bytes.c_str(), t.count, t.mib);
}

}  // namespace

int wmain() {
    const auto data = std::filesystem::temp_directory_path() / ("tavrin-gui-bench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(data);
    // The program's own handler: each copy sends HistoryChanged to the GUI, as in the program.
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
    // 4. Memory after a scroll through 1,000 pictures at 100 %, then with the list hidden.
    h.main().set_fixed_scale(1.0);
    h.main().fonts_dirty = true;
    constexpr int kPictures = 1000;
    const auto picture_file = data / "bench-picture.png";
    const auto copies_start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPictures; ++i) {
        auto png = encode_png(bench_picture(i), PngEncoding::fast);
        if (!png || !write_whole_file(picture_file, *png, FlushMode::no_flush)) {
            std::printf("picture %d couldn't be written\n", i);
            return 1;
        }
        if (auto copied = fixture_copy_and_poll(core->engine, "Bench", {}, std::nullopt, picture_file); !copied) {
            std::printf("copy: %s\n", copied.error().c_str());
            return 1;
        }
    }
    std::printf("(%d pictures copied in %.1f s)\n", kPictures, ms_since(copies_start) / 1000.0);
    print_memory("before the pictures are shown");
    show_history_window(*core, 0);
    app_tick(*app);
    // A scroll through every row, `step` rows a frame, timing the frames' drawing (the rows'
    // pictures are made inside it).
    auto scroll = [&](std::size_t step) {
        std::size_t row = 0;
        bool started = false;
        std::vector<double> frame_times;
        h.main().draw = [&, a = app.get()] {
            a->list_had_focus = false;
            if (started && row < a->list.items.size()) {
                a->list.selected = a->list.items[row].id;
                a->list.scroll_to_selected = true;
                row += step;
            }
            const auto t0 = std::chrono::steady_clock::now();
            app_frame(*a);
            // The first frame takes the ListShown reload; the scroll starts on the next.
            if (started) frame_times.push_back(ms_since(t0));
            started = true;
            h.repaint_now(SurfaceId::Main);
        };
        h.tick = [&, a = app.get()] {
            app_tick(*a);
            if (started && row >= a->list.items.size()) PostQuitMessage(0);
        };
        h.run();
        return frame_times;
    };
    print_times("scroll through the pictures, 10 rows a frame (a page)", scroll(10));
    print_times("scroll through the pictures, 3 rows a frame", scroll(3));
    const std::size_t pictures_listed = static_cast<std::size_t>(std::count_if(
        app->list.items.begin(), app->list.items.end(), [](const ClipItem& i) { return i.kind == "image"; }));
    std::printf("(%zu pictures listed)\n", pictures_listed);
    print_memory("after the scroll, the list shown");
    h.main().draw = [a = app.get()] { app_frame(*a); };
    hide_main_window(*core);
    h.tick = [&, a = app.get()] {
        app_tick(*a);
        if (!IsWindowVisible(h.main().hwnd())) PostQuitMessage(0);
    };
    h.run();
    print_memory("the list hidden");

    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    ExitProcess(0);
}
