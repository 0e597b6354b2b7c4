// Figures for the history store: opening, saving with keep_all, listing and one large picture.
// Prints median times over several runs; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/json.hpp"
#include "base/picture.hpp"
#include "base/thumbnail.hpp"
#include "base/text.hpp"
#include "engine/engine.hpp"
#include "history/files.hpp"
#include "history/item.hpp"
#include "history/rules.hpp"
#include "history/store.hpp"
#include "peak_memory.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavrin;
using Clock = std::chrono::steady_clock;

double median_ms(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ms) { std::printf("%-58s %9.3f ms\n", what, ms); }

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

std::string sample_text(int i) {
    return "Clipboard sample " + std::to_string(i) +
           ": the quick brown fox jumps over the lazy dog, äöü ß — “quoted” text\nsecond line " + std::to_string(i * 7);
}

// A photo-like picture: smooth gradients with some fine detail, so the PNG is not trivially small.
std::string make_photo_png(std::uint32_t w, std::uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            unsigned char* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            px[0] = static_cast<unsigned char>((x * 255) / w + ((noise >> 16) & 7));
            px[1] = static_cast<unsigned char>((y * 255) / h);
            px[2] = static_cast<unsigned char>(((x + y) * 3) & 0xFF);
            px[3] = 255;
        }
    }
    auto png = encode_png(p);
    check(png.ok(), "encode sample picture");
    return *png;
}

// An engine on the test pasteboard over `data_dir`, as the application opens it.
std::unique_ptr<Engine> open_test_engine(const std::string& data_dir) {
    auto engine = open_engine(json::write_compact(json::Value(json::Array{json::Value(data_dir), json::Value(true)})),
                              [](std::string_view) {});
    check(engine.ok(), "open engine");
    return std::move(engine).value();
}

double list_ms(Engine& engine, int runs) {
    return median_ms(runs, [&] { check(handle_request(engine, "history.list", "").starts_with("{\"ok\""), "list"); });
}

// "history.list" with the largest texts a copy may bring: 31 items of (nearly) 8 MiB each.
void large_texts_list() {
    const fs::path dir = fs::temp_directory_path() / ("tavrin-history-bench-large-" + std::to_string(current_process_id()));
    fs::remove_all(dir);
    std::unique_ptr<Engine> engine = open_test_engine(path_to_utf8(dir));
    std::string text;
    text.reserve(8 * 1024 * 1024);
    while (text.size() < 8 * 1024 * 1024 - 200) text += "Large sample line with \u00e4\u00f6\u00fc and more words to count\n";
    for (int i = 0; i < 31; ++i) {
        const std::string params =
            json::write_compact(json::Value(json::Object{json::Member{"text", json::Value(std::to_string(i) + text), {}}}));
        check(handle_request(*engine, "fixture.copy", params) == "{\"ok\":{}}", "fixture.copy");
        check(handle_request(*engine, "watch.poll", "") == "{\"ok\":{\"added\":true}}", "poll");
    }
    report("history.list, 31 items of 8 MiB text", list_ms(*engine, 5));
    engine.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("tavrin-history-bench-" + std::to_string(current_process_id()));
    fs::remove_all(dir);
    const std::string data_dir = path_to_utf8(dir);

    auto opened = open_history(data_dir);
    check(opened.ok(), "open empty store");
    HistoryStore store = std::move(opened).value();
    Settings settings = store.settings;
    settings.keep_all = true;
    settings.max_items = 1000;
    check(apply_settings(store, settings).ok(), "apply keep_all");
    std::int64_t now = 1'700'000'000'000;
    // 50 pinned items spread through 1,000 unpinned ones.
    for (int i = 0; i < 1050; ++i) {
        check(add_item(store, ClipText{sample_text(i), std::nullopt, std::nullopt}, "Bench", ++now).ok(), "add text");
        if (i % 21 == 0) check(set_pinned(store, store.items[0].id, true, now).ok(), "pin");
    }
    std::printf("history: %zu items, %zu pinned\n", store.items.size(), pinned_count(store));

    report("open store (settings, pinned.json, history.json, images)", median_ms(21, [&] {
               auto s = open_history(data_dir);
               check(s.ok() && s->items.size() == store.items.size(), "reopen");
           }));
    report("history.json text only (no write)", median_ms(21, [&] {
               check(!item_file_text_of(store.items, false).empty(), "text");
           }));
    report("save history.json (keep_all)", median_ms(21, [&] { check(request_save(store, false).ok(), "save"); }));
    report("save pinned.json + history.json", median_ms(21, [&] { check(request_save(store, true).ok(), "save"); }));
    report("item views of all items", median_ms(21, [&] {
               check(item_views(store.data_dir, store.items).size() == store.items.size(), "views");
           }));
    report("item views of all items as compact JSON", median_ms(21, [&] {
               json::Value items = json::Value::array();
               for (const ItemView& v : item_views(store.data_dir, store.items)) items.push(item_view_to_json(v));
               check(!json::write_compact(items).empty(), "list");
           }));
    {
        std::unique_ptr<Engine> engine = open_test_engine(data_dir);
        report("history.list, 1,050 items (engine request)", list_ms(*engine, 51));
    }
    large_texts_list();
    int n = 0;
    report("add one new text item (prune + save)", median_ms(21, [&] {
               check(add_item(store, ClipText{"fresh " + std::to_string(n++), std::nullopt, std::nullopt}, "Bench", ++now).ok(),
                     "add");
           }));

    const std::string png = make_photo_png(1920, 1080);
    std::printf("picture: 1920 x 1080, PNG of %zu bytes\n", png.size());
    Picture decoded;
    report("decode PNG", median_ms(5, [&] {
               auto p = decode_png(png);
               check(p.ok(), "decode");
               decoded = std::move(p).value();
           }));
    Picture thumb;
    report("thumbnail 480 x 270", median_ms(5, [&] { thumb = make_thumbnail(decoded); }));
    report("encode thumbnail PNG", median_ms(5, [&] { check(encode_png(thumb).ok(), "encode"); }));
    int variant = 0;
    report("add picture item (decode, thumbnail, both writes, save)", median_ms(5, [&] {
               std::string copy = png;
               copy.append(1, static_cast<char>(variant++));  // trailing byte after IEND: a new id each run
               check(add_item(store, ClipImage{copy}, "Bench", ++now).ok(), "add picture");
           }));

    // A noise picture, which PNG can't compress, as the quit test copies: where the seconds of a large
    // copy go once the program has its bytes.
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{2800, 1800}, {4000, 2500}}) {
        Picture noise;
        noise.width = w;
        noise.height = h;
        noise.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        std::uint64_t state = 88172645463325252ULL;
        for (unsigned char& byte : noise.rgba) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<unsigned char>(state);
        }
        auto encoded = encode_png(noise);
        check(encoded.ok(), "encode noise");
        const std::string noisy = std::move(encoded).value();
        std::printf("noise picture: %u x %u, PNG of %.1f MB\n", w, h, static_cast<double>(noisy.size()) / 1e6);
        report("  its id (hash of the PNG)", median_ms(3, [&] { check(!content_id(ItemKind::Image, noisy).empty(), "id"); }));
        Picture big;
        report("  decode PNG", median_ms(3, [&] {
                   auto p = decode_png(noisy);
                   check(p.ok(), "decode");
                   big = std::move(p).value();
               }));
        Picture small;
        report("  thumbnail", median_ms(3, [&] { small = make_thumbnail(big); }));
        report("  encode thumbnail PNG", median_ms(3, [&] { check(encode_png(small).ok(), "encode"); }));
        report("  write the PNG file", median_ms(3, [&] {
                   check(write_data_file(path_to_utf8(dir / "noise.png"), noisy).ok(), "write");
               }));
    }

    std::printf("peak memory: %.1f MiB\n", static_cast<double>(bench::peak_memory_bytes()) / (1024.0 * 1024.0));
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
