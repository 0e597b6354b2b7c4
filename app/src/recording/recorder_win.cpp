// The screen recorder's setup, loop and finish on the recording thread: the picture source, the
// red frame window, the pointer drawn into each frame, the sound and the MP4 writer.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/os_error.hpp"
#include "base/text.hpp"
#include "folders/log_line.hpp"
#include "recording/frame_geometry.hpp"
#include "recording/frame_window_win.hpp"
#include "recording/loopback_win.hpp"
#include "recording/mp4_writer.hpp"
#include "recording/recorder.hpp"
#include "recording/recorder_files.hpp"
#include "recording/recorder_loop.hpp"
#include "recording/recorder_source_win.hpp"

namespace tavrin {

namespace {

using namespace recording;

void log_capture(std::string_view line) { log_line("capture.log", line); }

// A copy of the picture with the pointer drawn in, refilled for every written frame.
struct PointerCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Memory of the DIB section, gone once `bitmap` is deleted.
    std::uint8_t* bits = nullptr;
    // The bitmap the DC came with, kept so that it can be selected back before the DC is deleted.
    HGDIOBJ old_object = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    struct HotSpot {
        HCURSOR cursor;
        POINT at;
    };
    // Searched by cursor handle, so each handle costs one GetIconInfo call per recording.
    std::vector<HotSpot> hot_spots;
};

// Also clears up a half-made canvas, as each handle is checked on its own. The order matters: a
// bitmap can't be deleted while a DC still has it selected.
void drop_pointer_canvas(PointerCanvas& c) {
    if (c.dc != nullptr) {
        if (c.old_object != nullptr) SelectObject(c.dc, c.old_object);
        DeleteDC(c.dc);
    }
    if (c.bitmap != nullptr) DeleteObject(c.bitmap);
    c = PointerCanvas{};
}

// Builds the bitmap, then a DC with it selected, so GDI can draw on pixels the recorder also
// copies to directly. A failure on the way frees what was made so far and leaves the canvas empty.
bool make_pointer_canvas(PointerCanvas& c, std::uint32_t w, std::uint32_t h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height puts the top row first in memory; with a positive one the rows would run
    // bottom up.
    info.bmiHeader.biHeight = -static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    c.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (c.bitmap == nullptr || bits == nullptr) {
        drop_pointer_canvas(c);
        return false;
    }
    HDC screen = GetDC(nullptr);
    c.dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (c.dc == nullptr) {
        drop_pointer_canvas(c);
        return false;
    }
    c.old_object = SelectObject(c.dc, c.bitmap);
    c.bits = static_cast<std::uint8_t*>(bits);
    c.width = w;
    c.height = h;
    return true;
}

// Draws the current pointer at its place in the captured area. When the cursor can't be read, is
// hidden or has no handle, the picture stays as it is.
void draw_pointer(PointerCanvas& c, const CaptureRect& capture) {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info) || (info.flags & CURSOR_SHOWING) == 0 || info.hCursor == nullptr) return;
    POINT hot{0, 0};
    bool known = false;
    for (const PointerCanvas::HotSpot& s : c.hot_spots) {
        if (s.cursor == info.hCursor) {
            hot = s.at;
            known = true;
            break;
        }
    }
    if (!known) {
        ICONINFO icon{};
        if (GetIconInfo(info.hCursor, &icon)) {
            hot = {static_cast<LONG>(icon.xHotspot), static_cast<LONG>(icon.yHotspot)};
            // These bitmaps are copies made for the caller; left alone, they would leak GDI
            // objects.
            if (icon.hbmMask != nullptr) DeleteObject(icon.hbmMask);
            if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
        }
        // Stored even when the lookup failed, so such a cursor keeps (0, 0) and isn't asked about
        // again.
        c.hot_spots.push_back({info.hCursor, hot});
    }
    // Screen position minus hot spot minus capture origin: a pointer at y 300 with hot spot 2 and
    // top 50 lands on row 248. The zero sizes with DI_DEFAULTSIZE draw at the system's cursor
    // size.
    DrawIconEx(c.dc, info.ptScreenPos.x - hot.x - capture.left, info.ptScreenPos.y - hot.y - capture.top, info.hCursor,
               0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    // Waits for batched GDI drawing, since the caller reads the pixels straight from memory.
    GdiFlush();
}

std::string folder_error(const std::filesystem::path& folder, const std::error_code& ec) {
    return "The folder " + path_to_utf8(folder) + " can't be made (" + error_code_text(ec) + ").";
}

}  // namespace

// Sets up in order of dependence: the source fixes the picture size, the sound fixes the audio
// rate, and the writer needs both and a claimed file. Then it reports the start, runs the loop
// through the `steps` callbacks and closes everything. The flag in the result is false for
// failures before the start report and true after it.
RecorderRun record_screen(const RecordRequest& request, std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms,
                          const StartReportSender& report) {
    auto failed = [](std::string text) { return RecorderRun{err(std::move(text)), false}; };
    const PixelRect area{request.area.left, request.area.top, request.area.right, request.area.bottom};
    Result<OpenedSource, std::string> opened = open_frame_source(area);
    if (!opened) return failed(std::move(opened).error());
    // The opened source's own rectangle, not the requested one, decides the sizes and pointer
    // offsets from here on.
    const CaptureRect capture = opened.value().capture;
    FrameSource& source = *opened.value().source;
    const OutputSize out = output_size(capture.width, capture.height, request.half);
    const std::uint32_t fps = effective_fps(request.fps);

    // Sound is optional: if it can't be opened, `audio` stays empty and the recording goes on
    // without it.
    std::optional<AudioCapture> audio;
    if (request.audio) {
        Result<AudioCapture, std::string> sound = open_audio_capture();
        if (sound) audio.emplace(std::move(sound).value());
    }

    const std::filesystem::path folder = request.path.parent_path();
    std::error_code ec;
    // A folder that already exists is no error here. It has to be there before the file can be
    // claimed.
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed(folder_error(folder, ec));
    // Our own empty file under a free name: whatever appeared under the wanted name stays untouched.
    Result<std::filesystem::path, std::string> claimed = claim_recording_file(request.path);
    if (!claimed) return failed(std::move(claimed).error());
    const std::filesystem::path path = std::move(claimed).value();

    const std::uint32_t rate = audio ? audio->out_rate : 0;
    // The hardware encoder is tried first; the second try differs only in the last argument.
    Result<Mp4Writer, WindowsError> writer = create_mp4_writer(path, out.width, out.height, fps, audio.has_value(), rate, true);
    if (!writer) {
        log_capture("hardware encoder refused (" + windows_error_text(writer.error()) +
                    "); using Windows' software encoder");
        discard_recording_file(path, true);
        writer = create_mp4_writer(path, out.width, out.height, fps, audio.has_value(), rate, false);
        if (!writer) {
            discard_recording_file(path, true);
            return failed("The video can't be written (" + windows_error_text(writer.error()) + ").");
        }
    }
    Mp4Writer& mp4 = writer.value();
    log_capture(recording_log_line(capture, out.width, out.height, fps,
                                   audio ? std::optional<std::uint32_t>(audio->out_rate) : std::nullopt, path));
    HWND frame = request.frame ? show_frame_window(capture) : nullptr;
    // Sent only now that source, file and writer are ready, so a setup failure is never reported
    // as a start.
    report.send(StartReport{});

    LoopShape shape{capture.width, capture.height, out.width, out.height, out.scale, fps,
                    std::chrono::duration_cast<std::chrono::nanoseconds>(request.longest)};
    LoopBuffers buffers = make_loop_buffers(shape);
    PointerCanvas canvas;
    // If the canvas can't be made, the video is recorded without a pointer rather than not at all.
    const bool pointer = request.pointer && make_pointer_canvas(canvas, capture.width, capture.height);
    SoundPump pump;
    if (audio) pump = SoundPump{audio->format.rate, audio->out_rate, {}, 0};

    // Taken after the setup, so the time spent opening devices and the encoder doesn't count as
    // recorded time.
    const auto start = std::chrono::steady_clock::now();
    // The callbacks hold references to locals of this function, so they must not be used after it
    // returns.
    LoopSteps steps;
    // Windows delivers a window's messages to the thread that created it, so the frame window
    // needs this loop to fetch them between pictures.
    steps.pump_messages = [] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    steps.elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    steps.acquire = [&source, &buffers](std::uint32_t timeout) { return source.acquire(timeout, buffers.bgra); };
    steps.sleep_ms = [](std::uint32_t ms) { Sleep(ms); };
    steps.reopen = [&source] { return source.reopen(); };
    if (pointer) {
        steps.with_pointer = [&canvas, &capture](std::span<const std::uint8_t> bgra) {
            // The pointer goes onto a fresh copy, so the picture passed in stays free of it and no
            // trail builds up on the canvas.
            std::memcpy(canvas.bits, bgra.data(), bgra.size());
            draw_pointer(canvas, capture);
            return std::span<const std::uint8_t>(canvas.bits, bgra.size());
        };
    }
    steps.write_video = [&mp4](std::span<const std::uint8_t> nv12, std::int64_t time,
                               std::int64_t duration) -> Status<std::string> {
        // The loop deals in plain error texts, so the Windows error is turned into one here.
        Status<WindowsError> w = write_media_sample(*mp4.writer, mp4.video_stream, nv12, time, duration);
        if (!w) return err(windows_error_text(w.error()));
        return ok_unit;
    };
    if (audio) {
        steps.feed_sound = [&](std::chrono::nanoseconds el) {
            Status<WindowsError> fed = feed_sound(*audio, mp4, pump, std::chrono::duration<double>(el).count());
            (void)fed;  // sound failures never end the recording
        };
    }
    const LoopEnd end = run_capture_loop(shape, buffers, steps, stop, elapsed_ms);

    // Worked out once, so the end of the sound and the reported length agree.
    const std::chrono::nanoseconds duration = recorded_duration(steps.elapsed(), shape.longest);
    if (audio) {
        // The rest of the sound has to go in before the writer is finalized, and the capture is
        // dropped only after that.
        finish_sound(pump, mp4, std::chrono::duration<double>(duration).count());
        drop_audio_capture(*audio);
    }
    // A window can be destroyed only by the thread that made it, which is this one.
    if (frame != nullptr) DestroyWindow(frame);
    if (pointer) drop_pointer_canvas(canvas);
    // Finalized even when the loop ended with an error, so the writer is closed on that path too.
    const Status<WindowsError> finished = finalize_mp4_writer(mp4);
    // The loop's own error comes first, as a failed finish may only be its consequence.
    if (end.error) return RecorderRun{err(*end.error), true};
    if (!finished) return RecorderRun{err("The video couldn't be finished (" + windows_error_text(finished.error()) + ")."), true};
    if (end.frames == 0) {
        // Without a single frame there is nothing to keep, so the caller gets an error instead of
        // an empty video.
        discard_recording_file(path, true);
        return RecorderRun{err(std::string(kNothingRecordedText)), true};
    }
    log_capture(recorded_log_line(end.frames, duration, mp4.hardware));
    // `path` is the claimed name, which may carry a number the request didn't have.
    return RecorderRun{Outcome{path, end.frames, duration, out.width, out.height, mp4.audio, mp4.hardware}, true};
}

}  // namespace tavrin
