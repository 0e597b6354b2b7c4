/*
 * An in-memory clipboard that writes either in one step or, like Windows, by emptying first and
 * filling afterwards. One mutex guards the entries, the change count, the source application, the
 * timing and the flag that ends a wait. A change of content raises the count and sets that flag
 * together; a read copies the entries under the lock and classifies the copy after releasing it.
 * Writes carry the engine's mark when the timing asks for it, which lets a later read recognise
 * them.
 */
#include "pasteboard/test_pasteboard.hpp"

#include <thread>

#include <fmt/format.h>

#include "base/env.hpp"
#include "pasteboard/types.hpp"

namespace tavrin {

std::vector<std::string> FixtureSnapshot::types() { return fixture_type_names(entries_); }

std::optional<std::string> FixtureSnapshot::read(std::string_view type_name) {
    for (const PasteboardEntry& e : entries_)
        if (e.type_name == type_name) return e.data;
    return std::nullopt;
}

std::optional<std::string> FixtureSnapshot::tiff_to_png(std::string_view) { return std::nullopt; }

// The bytes go in as they are, without the terminators that the Windows entries get.
std::vector<PasteboardEntry> entries_for_content(const ClipContent& content) {
    std::vector<PasteboardEntry> entries;
    if (const auto* text = std::get_if<ClipText>(&content)) {
        entries.push_back({std::string(pasteboard_type::plain_text), text->text});
        if (text->rtf) entries.push_back({std::string(pasteboard_type::rtf), *text->rtf});
        if (text->html) entries.push_back({std::string(pasteboard_type::html), *text->html});
    } else {
        entries.push_back({std::string(pasteboard_type::png), std::get<ClipImage>(content).png});
    }
    return entries;
}

std::vector<std::string> fixture_type_names(const std::vector<PasteboardEntry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const PasteboardEntry& e : entries) names.push_back(e.type_name);
    return names;
}

// The result points into `entries` and is valid only while that vector is neither changed nor
// destroyed.
const PasteboardEntry* find_plain_text_type(const std::vector<PasteboardEntry>& entries) {
    for (const PasteboardEntry& e : entries)
        if (e.type_name == pasteboard_type::plain_text) return &e;
    return nullptr;
}

bool has_png_type(const std::vector<PasteboardEntry>& entries) {
    for (const PasteboardEntry& e : entries)
        if (e.type_name == pasteboard_type::png) return true;
    return false;
}

namespace {

// Unique to the pasteboard at `self`: by the process, its place and the time it was made.
PasteboardSession new_fixture_session(const void* self) {
    // An address can be used again by a later pasteboard of the same process, so the time is
    // needed to tell the two apart. The start time is a constant 0, which leaves the comparison of
    // sessions to the text alone.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {fmt::format("test pasteboard {} {} {}", current_process_id(), self,
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
            0};
}

}  // namespace

FixturePasteboard::FixturePasteboard() : session_(new_fixture_session(this)) {}

// The caller must hold `mutex_`. This wakes nobody by itself: where waiters sleep on the condition
// variable, the caller notifies them after unlocking.
void FixturePasteboard::note_change_locked() {
    ++state_.change_count;
    changed_ = true;
}

std::uint64_t FixturePasteboard::change_count() {
    std::lock_guard lock(mutex_);
    return state_.change_count;
}

PasteboardCapture FixturePasteboard::read(bool skip_concealed) {
    std::vector<PasteboardEntry> copy;
    std::uint64_t count = 0;
    {
        // Entries and count are taken under one lock so that they belong together; otherwise a
        // write in between could pair old entries with a new count.
        std::lock_guard lock(mutex_);
        copy = state_.entries;
        count = state_.change_count;
    }
    FixtureSnapshot snapshot(std::move(copy));
    const MarkKey key = mark_key();
    return {read_pasteboard_item(snapshot, skip_concealed, &key), count};
}

Result<std::uint64_t, PasteboardWriteError> FixturePasteboard::write(const ClipContent& content) {
    std::vector<PasteboardEntry> entries = entries_for_content(content);
    // Done before `mutex_` is taken: mark_key locks a mutex of its own, so the two are never held
    // together, and the hashing keeps no other thread waiting.
    std::string mark = mark_for(mark_key(), content);
    std::unique_lock lock(mutex_);
    if (timing_.keeps_engine_mark) entries.push_back({std::string(pasteboard_type::engine_item), std::move(mark)});
    // No notification is needed here, since wait in this mode sleeps out its timeout without
    // looking at the condition variable.
    if (timing_.mode == FixtureWriteTiming::Mode::Immediate) {
        note_change_locked();
        state_.entries = std::move(entries);
        return state_.change_count;
    }

    // Copied while locked, because the timing may be replaced once the lock is released.
    const std::chrono::microseconds settle = timing_.settle;
    // The emptied clipboard is a change of its own, and a read at this moment finds no entries.
    // Starting from count 5, the empty state is 6 and the filled one 7, and 7 is returned if no
    // other change comes between.
    note_change_locked();
    state_.entries.clear();
    lock.unlock();
    change_cv_.notify_all();
    std::this_thread::yield();

    lock.lock();
    note_change_locked();
    state_.entries = std::move(entries);
    // Taken before unlocking: another thread's change could raise the count right afterwards, and
    // the caller would take that change for its own write.
    const std::uint64_t count = state_.change_count;
    lock.unlock();
    change_cv_.notify_all();
    // Other threads can already read the new content during this sleep, before the caller learns
    // its count.
    if (settle.count() > 0) std::this_thread::sleep_for(settle);
    return count;
}

std::string FixturePasteboard::source_app() {
    std::lock_guard lock(mutex_);
    return state_.source_app;
}

void FixturePasteboard::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (timing_.mode == FixtureWriteTiming::Mode::Immediate) {
        // Sleeping with the lock held would block reads and writes for the whole timeout.
        lock.unlock();
        std::this_thread::sleep_for(timeout);
        return;
    }
    // The flag outlives the moment of the change, so one made before this call ends the wait at
    // once. Several changes between two waits end only one, as the flag is then cleared.
    change_cv_.wait_for(lock, timeout, [this] { return changed_; });
    changed_ = false;
}

bool FixturePasteboard::wakes_on_change() {
    std::lock_guard lock(mutex_);
    return timing_.mode == FixtureWriteTiming::Mode::WindowsLike;
}

// Sets the flag without raising the count, so a wait can end although the content is the same.
void FixturePasteboard::wake() {
    {
        std::lock_guard lock(mutex_);
        changed_ = true;
    }
    change_cv_.notify_all();
}

// Stands for a copy by another program: it changes the content in one step in either mode, adds no
// mark and replaces the source application, which write leaves as it was.
void FixturePasteboard::fixture_set_contents(std::vector<PasteboardEntry> entries, std::string source_app) {
    {
        std::lock_guard lock(mutex_);
        note_change_locked();
        state_.entries = std::move(entries);
        state_.source_app = std::move(source_app);
    }
    change_cv_.notify_all();
}

std::vector<PasteboardEntry> FixturePasteboard::fixture_contents() {
    std::lock_guard lock(mutex_);
    return state_.entries;
}

// A write that has already chosen its mode finishes with the mode and settle time it started with.
void FixturePasteboard::set_write_timing(FixtureWriteTiming timing) {
    std::lock_guard lock(mutex_);
    timing_ = timing;
}

}  // namespace tavrin
