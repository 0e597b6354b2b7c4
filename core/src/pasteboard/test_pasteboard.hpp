// The in-memory test pasteboard: typed entries, a source application and a change count. Shipped,
// for the engine opened with "fixture" set; its names carry that word, as do the "fixture." requests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pasteboard/pasteboard.hpp"

namespace tavrin {

struct PasteboardEntry {
    std::string type_name;
    std::string data;

    friend bool operator==(const PasteboardEntry&, const PasteboardEntry&) = default;
};

struct FixtureState {
    std::vector<PasteboardEntry> entries;
    std::string source_app;
    std::uint64_t change_count = 0;  // wraps modulo 2^64
};

// A reader over entries copied out of the test pasteboard.
class FixtureSnapshot final : public PasteboardReader {
public:
    explicit FixtureSnapshot(std::vector<PasteboardEntry> entries) : entries_(std::move(entries)) {}

    std::vector<std::string> types() override;
    std::optional<std::string> read(std::string_view type_name) override;
    std::optional<std::string> tiff_to_png(std::string_view tiff) override;

private:
    std::vector<PasteboardEntry> entries_;
};

// How the test pasteboard carries out a write. `Immediate` is the normal test pasteboard.
// `WindowsLike` imitates the Windows clipboard for concurrency tests: the write is seen in two
// steps (emptied, then filled, each a change), a change ends a running `wait` early, and the
// writer learns its change count only `settle` later, as a writer that waits for the owner
// window's answer does.
struct FixtureWriteTiming {
    enum class Mode { Immediate, WindowsLike };
    Mode mode = Mode::Immediate;
    std::chrono::microseconds settle{0};
    // False imitates a clipboard that passes on only the formats it knows (a remote desktop's): the
    // engine's mark is lost, and only the change count tells the engine's write from a copy.
    bool keeps_engine_mark = true;
};

class FixturePasteboard final : public Pasteboard {
public:
    // Each test pasteboard is a session of its own: its counts start again at 0.
    FixturePasteboard();
    FixturePasteboard(const FixturePasteboard&) = delete;
    FixturePasteboard& operator=(const FixturePasteboard&) = delete;

    std::uint64_t change_count() override;
    PasteboardCapture read(bool skip_concealed) override;
    Result<std::uint64_t, PasteboardWriteError> write(const ClipContent& content) override;
    std::string source_app() override;
    // Sleeps the whole timeout (WindowsLike: until a change, a wake or the timeout).
    void wait(std::chrono::milliseconds timeout) override;
    bool wakes_on_change() override;
    void wake() override;
    PasteboardSession session() override { return session_; }

    // Replaces the entries and the source application; one change.
    void fixture_set_contents(std::vector<PasteboardEntry> entries, std::string source_app);
    std::vector<PasteboardEntry> fixture_contents();

    void set_write_timing(FixtureWriteTiming timing);

private:
    void note_change_locked();

    const PasteboardSession session_;
    std::mutex mutex_;
    FixtureState state_;
    FixtureWriteTiming timing_;
    bool changed_ = false;  // WindowsLike only: a change since the last wait
    std::condition_variable change_cv_;
};

// Entries a write of `content` leaves on the test pasteboard, in order, before the engine's mark.
std::vector<PasteboardEntry> entries_for_content(const ClipContent& content);

std::vector<std::string> fixture_type_names(const std::vector<PasteboardEntry>& entries);
// The first plain-text entry, or null.
const PasteboardEntry* find_plain_text_type(const std::vector<PasteboardEntry>& entries);
bool has_png_type(const std::vector<PasteboardEntry>& entries);

}  // namespace tavrin
