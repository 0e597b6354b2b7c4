// clip-watch: opens the engine on the real clipboard and prints what it reports, one line each,
// for the clipboard end-to-end script and the latency bench.
//
//   clip-watch DATA_DIR
//
// Output lines (UTF-8, flushed at once):
//   ready                              the engine is open and watching
//   event <unix-ms> <event JSON>       every engine event, with the wall-clock time it arrived
//   item <kind> <preview JSON>         after each "copied" event: the newest history item
//   cpu <ms>                           answer to "cpu": the process's user + kernel time so far
// Commands on standard input, one per line: "cpu", "list" (prints one "item" line per item), "quiet"
// (no "item" line after a copy: the list is not asked for, as a listener that only counts) and "quit"
// (end of input quits too).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "base/json.hpp"
#include "base/text.hpp"
#include "engine/engine.hpp"

namespace {

std::mutex output_mutex;

void print_line(const std::string& line) {
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::uint64_t filetime_units(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

std::uint64_t process_cpu_ms() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return (filetime_units(kernel) + filetime_units(user)) / 10000;
}

void print_items(tavrin::Engine& engine, bool newest_only) {
    const std::string reply = tavrin::handle_request(engine, "history.list", "");
    auto parsed = tavrin::json::parse(reply);
    if (!parsed) return;
    const tavrin::json::Value* ok = parsed->find("ok");
    const tavrin::json::Value* items = ok != nullptr ? ok->find("items") : nullptr;
    if (items == nullptr || !items->is_array()) return;
    for (const tavrin::json::Value& item : items->as_array()) {
        const tavrin::json::Value* kind = item.find("kind");
        const tavrin::json::Value* preview = item.find("preview");
        print_line("item " + (kind != nullptr && kind->is_string() ? kind->as_string() : std::string("?")) + " " +
                   (preview != nullptr ? tavrin::json::write_compact(*preview) : std::string("null")));
        if (newest_only) break;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Lines end in "\n" alone: the scripts reading them are POSIX shells.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) {
        std::fputs("usage: clip-watch DATA_DIR\n", stderr);
        return 2;
    }
    tavrin::json::Value config = tavrin::json::Value::object();
    config.set("data_dir", tavrin::wide_to_utf8(argv[1]));
    config.set("fixture", false);

    // The callback runs on the poll thread; it only prints, and asks for the list on that thread.
    tavrin::Engine* engine_for_events = nullptr;
    std::mutex engine_mutex;
    std::atomic<bool> quiet{false};
    auto on_event = [&](std::string_view event) {
        print_line("event " + std::to_string(tavrin::now_ms()) + " " + std::string(event));
        if (quiet.load() || event.find("\"reason\":\"copied\"") == std::string_view::npos) return;
        std::lock_guard lock(engine_mutex);
        if (engine_for_events != nullptr) print_items(*engine_for_events, true);
    };
    auto opened = tavrin::open_engine(tavrin::json::write_compact(config), on_event);
    if (!opened) {
        std::fprintf(stderr, "clip-watch: %s\n", opened.error().message.c_str());
        return 1;
    }
    std::unique_ptr<tavrin::Engine> engine = std::move(opened).value();
    {
        std::lock_guard lock(engine_mutex);
        engine_for_events = engine.get();
    }
    tavrin::handle_request(*engine, "watch.start", "");
    print_line("ready");

    std::string command;
    while (std::getline(std::cin, command)) {
        if (!command.empty() && command.back() == '\r') command.pop_back();
        if (command == "quit") break;
        if (command == "cpu") print_line("cpu " + std::to_string(process_cpu_ms()));
        if (command == "list") print_items(*engine, false);
        if (command == "quiet") quiet.store(true);
    }
    {
        std::lock_guard lock(engine_mutex);
        engine_for_events = nullptr;
    }
    engine.reset();
    return 0;
}
