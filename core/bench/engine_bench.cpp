// Figures of the engine's hot paths on a full history: 1,000 unpinned and 50 pinned text items
// kept on disk (keep_all), driven through requests as the application drives them. The picture
// path's stages are also timed against the stb codecs it used before, as the reference.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/env.hpp"
#include "base/json.hpp"
#include "base/picture.hpp"
#include "base/thumbnail.hpp"
#include "base/text.hpp"
#include "engine/engine.hpp"
#include "history/files.hpp"
#include "history/item.hpp"
#include "history/store.hpp"
#include "pasteboard/dib_png.hpp"
#include "peak_memory.hpp"

namespace tavrin::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figure {
    double best = 0;
    double median = 0;
    double worst = 0;
};

template <class F>
Figure measure(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(run());
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

void print(const char* what, const Figure& f, double aim_ms) {
    std::printf("%-44s best %8.3f  median %8.3f  worst %8.3f ms   aim < %g ms%s\n", what, f.best, f.median,
                f.worst, aim_ms, f.median < aim_ms ? "" : "   (over)");
}

// A sentence-like text of a typical clipboard size.
std::string sample_text(int i) {
    std::string text = "Item " + std::to_string(i) + ": ";
    for (int w = 0; w < 12 + i % 40; ++w) text += "word" + std::to_string((i * 31 + w) % 97) + " ";
    return text;
}

Item text_item(std::string text, std::int64_t copied, bool pinned) {
    Item item;
    item.id = content_id(ItemKind::Text, text);
    item.bytes = text.size();
    item.text = std::move(text);
    item.pinned = pinned;
    item.pinned_at = pinned ? copied : 0;
    item.copied = copied;
    item.first_copied = copied;
    item.source = "Editor";
    return item;
}

// Writes the data folder of a full history.
void seed_folder(const std::string& dir) {
    PinnedFile pinned;
    PinnedFile history;
    for (int i = 0; i < 1050; ++i) {
        const bool is_pinned = i % 21 == 0;  // 50 of them
        (is_pinned ? pinned : history).items.push_back(text_item(sample_text(i), 1'700'000'000'000 - i, is_pinned));
    }
    Settings settings;
    settings.max_items = 1000;
    settings.keep_all = true;
    fs::create_directories(path_from_utf8(dir));
    (void)write_data_file(settings_file_path(dir), settings_file_text(settings));
    (void)write_item_file(pinned_file_path(dir), pinned);
    (void)write_item_file(history_file_path(dir), history);
}

// The parameters of "fixture.copy": the copy's one entry (`key` "text" or "png_file") and the program
// that copied it.
std::string fixture_copy_params(std::string_view key, const std::string& value, std::string_view app) {
    return json::write_compact(json::Value(json::Object{json::Member{std::string(key), json::Value(value), {}},
                                                        json::Member{"app", json::Value(std::string(app)), {}}}));
}

void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// The picture path as it was: stb_image decoding, one resample of the whole picture, stb_image_write.
Picture stb_decode(const std::string& png) {
    int w = 0, h = 0, comp = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &w, &h, &comp, 4);
    Picture p;
    if (data == nullptr) return p;
    p.width = static_cast<std::uint32_t>(w);
    p.height = static_cast<std::uint32_t>(h);
    p.rgba.assign(data, data + std::size_t{p.width} * p.height * 4);
    stbi_image_free(data);
    return p;
}

Picture stb_thumbnail(const Picture& p) {
    const PictureSize size = thumbnail_size(p.width, p.height);
    Picture t{size.width, size.height, std::vector<unsigned char>(std::size_t{size.width} * size.height * 4)};
    stbir_resize_uint8_srgb(p.rgba.data(), static_cast<int>(p.width), static_cast<int>(p.height), 0, t.rgba.data(),
                            static_cast<int>(t.width), static_cast<int>(t.height), 0, 4, 3, 0);
    return t;
}

std::string stb_encode(const Picture& p) {
    std::string out;
    stbi_write_png_to_func(append_bytes, &out, static_cast<int>(p.width), static_cast<int>(p.height), 4,
                           p.rgba.data(), static_cast<int>(p.width * 4));
    return out;
}

// A photo-like 1920 x 1080 PNG: smooth gradients with fine noise, so it neither compresses
// to nothing nor is pure noise.
std::string screenshot_png(std::uint32_t seed) {
    Picture p;
    p.width = 1920;
    p.height = 1080;
    p.rgba.resize(std::size_t{1920} * 1080 * 4);
    std::uint32_t noise = 12345 + seed;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            unsigned char* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
            px[0] = static_cast<unsigned char>(x * 255 / 1919 + (noise >> 29));
            px[1] = static_cast<unsigned char>(y * 255 / 1079 + (noise >> 30));
            px[2] = static_cast<unsigned char>((x + y) / 12);
            px[3] = 255;
        }
    }
    return stb_encode(p);  // the same input before and after
}

// A screenshot of an application window: flat panels, a title bar gradient, lines of text-like
// strokes and a photo in the middle, some of it translucent.
Picture window_screenshot() {
    Picture p{1920, 1080, std::vector<unsigned char>(std::size_t{1920} * 1080 * 4)};
    std::uint32_t noise = 7;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            unsigned char* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
            unsigned char r = 245, g = 245, b = 248, a = 255;
            if (y < 64) {
                r = static_cast<unsigned char>(30 + x * 60 / 1920);
                g = 70;
                b = static_cast<unsigned char>(140 + y);
            } else if (x < 320) {
                r = g = 228;
                b = 232;
            }
            if (y > 90 && y % 26 < 14 && (x * 7 + y * 3) % 11 < 5 && x % 420 < 360 && x > 340)
                r = g = b = static_cast<unsigned char>(25 + (x * 13) % 40);
            if (x > 960 && x < 1700 && y > 200 && y < 800) {
                noise = noise * 1103515245u + 12345u;
                r = static_cast<unsigned char>(x / 4 + (noise >> 29));
                g = static_cast<unsigned char>(y / 3);
                b = static_cast<unsigned char>((x + y) / 8);
            }
            if (x > 100 && x < 700 && y > 700 && y < 1000) a = static_cast<unsigned char>(128 + x % 128);
            px[0] = r;
            px[1] = g;
            px[2] = b;
            px[3] = a;
        }
    }
    return p;
}

// A 32-bit bottom-up DIB of the picture, as a program that offers only CF_DIB puts it on the clipboard.
std::string dib_of(const Picture& p) { return png_to_dib(encode_png(p).value()).value(); }

void picture_stages(const std::string& png) {
    std::printf("picture stages, 1920 x 1080 (before: stb codecs and a direct resample; now: this build's)\n");
    Picture decoded = stb_decode(png);
    Picture thumb;
    std::string encoded;
    const Figure stb_dec = measure(7, [&] {
        const auto start = Clock::now();
        decoded = stb_decode(png);
        return ms_since(start);
    });
    const Figure now_dec = measure(7, [&] {
        const auto start = Clock::now();
        decoded = decode_png(png).value();
        return ms_since(start);
    });
    const Figure stb_thumb = measure(7, [&] {
        const auto start = Clock::now();
        thumb = stb_thumbnail(decoded);
        return ms_since(start);
    });
    const Figure now_thumb = measure(7, [&] {
        const auto start = Clock::now();
        thumb = make_thumbnail(decoded);
        return ms_since(start);
    });
    const Figure stb_enc = measure(7, [&] {
        const auto start = Clock::now();
        encoded = stb_encode(thumb);
        return ms_since(start);
    });
    const std::size_t stb_thumb_bytes = encoded.size();
    const Figure now_enc = measure(7, [&] {
        const auto start = Clock::now();
        encoded = encode_png(thumb).value();
        return ms_since(start);
    });
    const std::string dib = dib_of(decoded);
    const Figure stb_full = measure(3, [&] {
        const auto start = Clock::now();
        encoded = stb_encode(decoded);
        return ms_since(start);
    });
    const std::size_t stb_full_bytes = encoded.size();
    const Figure now_full = measure(3, [&] {
        const auto start = Clock::now();
        encoded = dib_to_png(dib).value();
        return ms_since(start);
    });
    auto row = [](const char* what, const Figure& before, const Figure& now) {
        std::printf("  %-42s before %8.3f  now %8.3f ms (medians)\n", what, before.median, now.median);
    };
    row("decode PNG", stb_dec, now_dec);
    row("thumbnail 480 x 270", stb_thumb, now_thumb);
    row("encode thumbnail PNG", stb_enc, now_enc);
    row("sum of the three", Figure{0, stb_dec.median + stb_thumb.median + stb_enc.median, 0},
        Figure{0, now_dec.median + now_thumb.median + now_enc.median, 0});
    row("DIB to PNG (encode of the whole picture)", stb_full, now_full);
    std::printf("  %-42s before %8zu  now %8zu bytes\n", "thumbnail PNG size", stb_thumb_bytes,
                encode_png(thumb).value().size());
    std::printf("  %-42s before %8zu  now %8zu bytes\n", "whole picture PNG size", stb_full_bytes, encoded.size());
}

int run() {
    const fs::path root = fs::temp_directory_path() / ("tavrin-bench-" + std::to_string(current_process_id()));
    fs::remove_all(root);
    const std::string dir = path_to_utf8(root / "data");
    seed_folder(dir);

    std::printf("engine bench: 1000 unpinned + 50 pinned text items, keep_all on\n");

    // Opening: engine with its store (reads settings.json, pinned.json, history.json).
    const std::string config = json::write_compact(json::Value(json::Object{
        json::Member{"data_dir", json::Value(dir), {}}, json::Member{"fixture", json::Value(true), {}}}));
    print("open_engine (store with 1,050 items)", measure(15, [&] {
              const auto start = Clock::now();
              Result<std::unique_ptr<Engine>, EngineError> engine = open_engine(config, nullptr);
              const double ms = ms_since(start);
              if (!engine) std::printf("open failed: %s\n", engine.error().message.c_str());
              return ms;
          }),
          2);

    std::string last_event;
    Clock::time_point event_at;
    Result<std::unique_ptr<Engine>, EngineError> opened = open_engine(config, [&](std::string_view text) {
        event_at = Clock::now();
        last_event = std::string(text);
    });
    if (!opened) return 1;
    Engine& engine = **opened;
    (void)handle_request(engine, "watch.poll", "");  // the empty pasteboard's first change

    std::size_t reply_bytes = 0;
    print("history.list reply", measure(50, [&] {
              const auto start = Clock::now();
              reply_bytes = handle_request(engine, "history.list", "").size();
              return ms_since(start);
          }),
          2);
    std::printf("%-44s %zu bytes\n", "  history.list reply size", reply_bytes);

    int copy_no = 0;
    print("text copy (poll step to event, saves)", measure(30, [&] {
              const std::string text = "a freshly copied text number " + std::to_string(copy_no++);
              (void)handle_request(engine, "fixture.copy", fixture_copy_params("text", text, "Editor"));
              const auto start = Clock::now();
              (void)handle_request(engine, "watch.poll", "");
              return std::chrono::duration<double, std::milli>(event_at - start).count();
          }),
          2);

    // The default setting: unpinned items live in memory only, so recording a new text writes no file.
    (void)handle_request(engine, "settings.set", "{\"settings\":{\"keep_all\":false}}");
    print("text copy with keep_all off (no file write)", measure(30, [&] {
              const std::string text = "a text copied without keep_all " + std::to_string(copy_no++);
              (void)handle_request(engine, "fixture.copy", fixture_copy_params("text", text, "Editor"));
              const auto start = Clock::now();
              (void)handle_request(engine, "watch.poll", "");
              return std::chrono::duration<double, std::milli>(event_at - start).count();
          }),
          2);
    (void)handle_request(engine, "settings.set", "{\"settings\":{\"keep_all\":true}}");

    Result<HistoryStore, EngineError> store = open_history(dir);
    if (!store) return 1;
    print("request_save with keep_all (pins too)", measure(30, [&] {
              const auto start = Clock::now();
              (void)request_save(*store, true);
              return ms_since(start);
          }),
          2);

    // Distinct pictures, so that every copy is a new item; "fixture.copy" takes each from a file.
    std::vector<std::string> pngs;
    std::vector<std::string> png_files;
    for (std::uint32_t seed = 0; seed < 7; ++seed) {
        pngs.push_back(screenshot_png(seed));
        const fs::path file = root / ("copied-" + std::to_string(seed) + ".png");
        if (!write_whole_file(file, pngs.back(), FlushMode::no_flush)) return 1;
        png_files.push_back(path_to_utf8(file));
    }
    std::printf("%-44s %zu bytes\n", "1920 x 1080 picture PNG", pngs[0].size());
    std::size_t picture_no = 0;
    print("picture copy (decode, thumbnail, PNG writes)", measure(static_cast<int>(pngs.size()), [&] {
              const std::string& file = png_files[picture_no++];
              (void)handle_request(engine, "fixture.copy", fixture_copy_params("png_file", file, "Paint"));
              const auto start = Clock::now();
              (void)handle_request(engine, "watch.poll", "");
              return std::chrono::duration<double, std::milli>(event_at - start).count();
          }),
          60);
    std::printf("%-44s %s\n", "  last event", last_event.c_str());

    // What a Windows program's screenshot costs when it is copied as CF_DIB only: the conversion
    // to the PNG the history stores, before the copy above runs on it. The Windows pasteboard keeps
    // the working memory of one conversion for the next.
    PictureScratch dib_scratch;
    const std::pair<const char*, Picture> dib_pictures[] = {{"window", window_screenshot()},
                                                            {"photo-like", decode_png(pngs[0]).value()}};
    for (const auto& [what, picture] : dib_pictures) {
        const std::string dib = dib_of(picture);
        std::size_t dib_png_bytes = 0;
        const std::string label = std::string("DIB to PNG (CF_DIB 1920 x 1080, ") + what + ")";
        print(label.c_str(), measure(9, [&] {
                  const auto start = Clock::now();
                  dib_png_bytes = dib_to_png(dib, &dib_scratch).value().size();
                  return ms_since(start);
              }),
              40);
        std::printf("%-44s %zu bytes\n", "  PNG made from the DIB", dib_png_bytes);
    }
    picture_stages(pngs[0]);

    std::printf("%-44s %.1f MiB\n", "peak memory", static_cast<double>(peak_memory_bytes()) / (1024.0 * 1024.0));
    opened = err(EngineError{});  // closes the engine before its folder goes
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

}  // namespace
}  // namespace tavrin::bench

int main() { return tavrin::bench::run(); }
