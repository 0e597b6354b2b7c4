// Groups "Windows clipboard formats" and "Engine on the fixture clipboard": the format mapping,
// then a real engine on the in-memory test pasteboard in a test folder, driven only through the
// application's typed engine calls.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/picture.hpp"
#include "base/text.hpp"
#include "engine/engine.hpp"
#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/selftest.hpp"
#include "pasteboard/formats.hpp"
#include "pasteboard/types.hpp"
#include "platform/folders/folders.hpp"
#include "state/engine_client/demo_items.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/engine_client/history_list.hpp"

namespace tavrin {

namespace {

namespace types = pasteboard_type;

// The address and the signature of the demo history: 27 and 38 characters.
constexpr std::string_view kAddress = kDemoItems[0].text;
constexpr std::string_view kSignature = kDemoItems[1].text;
// The first seven characters, "cobalt5", find this entry in the list again, so no other sample may
// begin with them.
constexpr std::string_view kFirstPassword = "cobalt5-mock-demo-entry-xyz";
constexpr std::string_view kSecondPassword = "violet-canyon-fake-alt";

bool holds(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool holds_any(const std::vector<std::string>& list, std::span<const std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return holds(list, n); });
}

// The value travels as a flag and a number, so that a value of 0 stays distinct from no value at
// all. `passes` is a plain function pointer: a lambda given here can't capture anything. The
// mapped types become the failure detail.
void format_check(CheckRun& run, std::string_view text, const std::vector<std::string>& names,
                  std::optional<std::uint32_t> can_include, bool (*passes)(const std::vector<std::string>&)) {
    const std::vector<std::string> found =
        neutral_types_for_formats(names, can_include.has_value(), can_include.value_or(0));
    report_check(run, text, passes(found), debug_text_list(found));
}

bool is_concealed(const std::vector<std::string>& t) { return holds_any(t, types::concealed_markers); }

// The copy's outcome: the "added" flag, or none when the copy failed.
std::optional<bool> copy_text(const EngineClient& client, std::string_view app, std::string_view text,
                              std::vector<std::string> extra = {}) {
    // The last argument is a picture file, which a text copy doesn't have. A failed call becomes
    // an empty optional, which equals neither true nor false, so comparing the outcome with either
    // one also checks that the call worked.
    auto r = fixture_copy_and_poll(client, app, extra, std::string(text), std::nullopt);
    return r ? std::optional<bool>(*r) : std::nullopt;
}

// A failed request looks like an empty history here, so callers test the size before they read
// items[0]. Where the two must be told apart, call history_list itself.
std::vector<ClipItem> list_or_empty(const EngineClient& client) {
    auto r = history_list(client);
    return r ? std::move(r->items) : std::vector<ClipItem>{};
}

std::string reply_text(const Result<json::Value, std::string>& reply) {
    return reply ? json::write_compact(*reply) : std::string("null");
}

// The pointer leads into `reply`, so the reply must be a named value that outlives its use. A
// failed reply, or one that isn't an object, gives null, which the helpers below accept.
const json::Value* reply_member(const Result<json::Value, std::string>& reply, std::string_view key) {
    return reply && reply->is_object() ? reply->find(key) : nullptr;
}

// `min_size` applies to the whole text, not to the prefix. Null or a value that isn't a string
// gives false.
bool text_begins_with(const json::Value* v, std::string_view prefix, std::size_t min_size = 0) {
    return v && v->is_string() && v->as_string().size() >= min_size && v->as_string().starts_with(prefix);
}

// Entries that aren't strings are passed over; null or a value that isn't an array gives false.
bool list_holds_text(const json::Value* v, std::string_view text) {
    if (!v || !v->is_array()) return false;
    const auto& a = v->as_array();
    return std::any_of(a.begin(), a.end(), [&](const json::Value& e) { return e.is_string() && e.as_string() == text; });
}

// Component by component, so that the engine's spelling of the folder may differ in separators.
bool same_folder(std::string_view text, const std::filesystem::path& folder) {
    const std::filesystem::path p = path_from_utf8(text);
    return std::equal(p.begin(), p.end(), folder.begin(), folder.end());
}

// "pixel.png": 40 × 30, column x is (6·x, 120, 200, 255).
Picture pixel_picture() {
    // Pixels are appended row by row, four bytes each, 4800 in all. The red value peaks at 6 × 39
    // = 234; a picture wider than 43 columns would no longer fit it into a byte.
    Picture p;
    p.width = 40;
    p.height = 30;
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<unsigned char>(6 * x), 120, 200, 255});
    return p;
}

// Starts an engine on the folder's test pasteboard without an event handler.
std::optional<EngineClient> restart(const std::filesystem::path& folder) {
    // The previous client on this folder must be gone first. The callers see to that with reset()
    // or by letting the client's scope end.
    auto r = start_engine(folder, true, {});
    if (!r) return std::nullopt;
    return std::move(r).value();
}

// These checks need no engine: they hand lists of format names to the mapping and look at the
// neutral types that come back.
void run_format_group(CheckRun& run) {
    print_group_header(run, "Windows clipboard formats");
    format_check(run, "text with RTF and HTML rides along", {"CF_UNICODETEXT", "Rich Text Format", "HTML Format"},
                 std::nullopt, [](const std::vector<std::string>& t) {
                     return holds(t, types::plain_text) && holds(t, types::rtf) && holds(t, types::html);
                 });
    format_check(run, "a picture is a PNG", {"PNG", "CF_DIB"}, std::nullopt,
                 [](const std::vector<std::string>& t) { return holds(t, types::png); });
    format_check(run, "a DIB-only picture is a PNG too", {"CF_DIB"}, std::nullopt,
                 [](const std::vector<std::string>& t) { return holds(t, types::png); });
    format_check(run, "copied files are files (left out)", {"CF_HDROP", "FileNameW"}, std::nullopt,
                 [](const std::vector<std::string>& t) { return holds_any(t, types::file_markers); });
    for (std::string_view marker : {std::string_view("ExcludeClipboardContentFromMonitorProcessing"),
                                    std::string_view("Clipboard Viewer Ignore")}) {
        format_check(run, fmt::format("\u201C{}\u201D marks a password", marker),
                     {"CF_UNICODETEXT", std::string(marker)}, std::nullopt, is_concealed);
    }
    // This check and the next pass the same two names, so the number alone must make the
    // difference: 0 marks the text as concealed, 1 doesn't.
    format_check(run, "CanIncludeInClipboardHistory = 0 marks a password",
                 {"CF_UNICODETEXT", "CanIncludeInClipboardHistory"}, 0, is_concealed);
    format_check(run, "CanIncludeInClipboardHistory = 1 doesn't", {"CF_UNICODETEXT", "CanIncludeInClipboardHistory"},
                 1, [](const std::vector<std::string>& t) { return !is_concealed(t); });
}

// One history runs through all these checks, and later counts build on earlier steps, so adding,
// removing or moving a copy changes what follows. The list holds 2 texts at first, 3 entries with
// the picture, 11 after the notes, 6 after trimming, 1 after the first restart and 2 once
// everything is kept.
void run_fixture_group(CheckRun& run) {
    print_group_header(run, "Engine on the fixture clipboard");
    const std::filesystem::path folder = make_test_folder("engine");
    // The handler shares ownership of the counter, so the counter lasts as long as the handler
    // does. It is atomic so that events may arrive on another thread.
    auto calls = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto started = start_engine(folder, true, [calls](const EngineEvent&) { calls->fetch_add(1); });
    if (!started) {
        report_check(run, "the engine starts on the fixture", false, started.error());
        return;  // the folder goes with the whole SelfTest folder
    }
    // Held in an optional so that the engine can be stopped midway, before the restart checks open
    // the same folder.
    std::optional<EngineClient> client(std::move(started).value());
    report_check(run, "the engine starts on the fixture", client->fixture);

    const auto info = engine_request(*client, "engine.info", json::Value::object());
    const json::Value* fixture = reply_member(info, "fixture");
    const json::Value* data_dir = reply_member(info, "data_dir");
    report_check(run, "it is the fixture engine in the test folder",
                 fixture && fixture->is_bool() && fixture->as_bool() && data_dir && data_dir->is_string() &&
                     same_folder(data_dir->as_string(), folder),
                 reply_text(info));

    report_check(run, "a copied text is added", copy_text(*client, "Contacts", kAddress) == true);
    (void)copy_text(*client, "Mail", kSignature, {std::string(types::rtf)});
    // The signature was copied last, so it must be items[0], and its extra RTF type must make it
    // the rich one of the two. "Best regards" has 12 characters, hence the size test.
    auto items = list_or_empty(*client);
    report_check(run, "newest first, with its source and formatting",
                 items.size() == 2 && items[0].preview.size() >= 12 && items[0].preview.starts_with("Best regards") &&
                     items[0].rich && items[0].source == "Mail" && !items[1].rich,
                 describe_clip_items(items));
    // Two texts were copied, so at least two events are expected; further ones do no harm.
    report_check(run, "changes are announced", calls->load() >= 2);

    // The same text from another program must raise the count of the old entry to 2 and leave the
    // list at two entries, with the address back on top.
    const auto again = copy_text(*client, "Notepad", kAddress);
    items = list_or_empty(*client);
    report_check(run, "copying it again moves it to the top, not twice",
                 again == true && items.size() == 2 && items[0].preview.size() > 4 &&
                     items[0].preview.starts_with(kAddress.substr(0, 5)) && items[0].times == 2,
                 describe_clip_items(items));

    // The copy carries file types and no text. Success with an answer of false is wanted: the call
    // worked and nothing was added. The list is then requested directly, so that a failed request
    // can't pass for an answer.
    const auto files = fixture_copy_and_poll(*client, "Explorer",
                                             {std::string(types::file_url), std::string(types::filenames),
                                              std::string(types::promised_file_url)},
                                             std::nullopt, std::nullopt);
    const auto after_files = history_list(*client);
    report_check(run, "copied files are left out",
                 files && !*files && after_files && after_files->items.size() == 2);

    // The concealed type goes along as an extra type, and the setting hasn't been touched yet in
    // this new folder. The entry made here is the one deleted below.
    report_check(run, "a password is kept while \u201CSkip passwords\u201D is off",
                 copy_text(*client, "Password manager", kFirstPassword, {std::string(types::concealed)}) == true);
    json::Value skip = json::Value::object();
    skip.set("skip_concealed", true);
    // The answer carries the settings after the change, so `skipping` tells whether the engine
    // took the value, not merely that the call returned.
    const auto skip_set = settings_set(*client, std::move(skip));
    const bool skipping = skip_set && skip_set->skip_concealed;
    // Removes the first password, which brings the list back to address and signature. The later
    // count of 3, with the picture, relies on this.
    for (const ClipItem& item : list_or_empty(*client)) {
        if (item.preview.starts_with(kFirstPassword.substr(0, 7))) {
            (void)history_delete(*client, item.id);
            break;
        }
    }
    // Comparing with false demands a copy that went through and wasn't added; a failed call gives
    // an empty optional and fails. `skipping` rules out a setting that was never switched on.
    report_check(run, "with \u201CSkip passwords\u201D on, a password is left out",
                 copy_text(*client, "Password manager", kSecondPassword, {std::string(types::concealed)}) == false &&
                     skipping);
    items = list_or_empty(*client);
    report_check(run, "deleting an item removes it", std::none_of(items.begin(), items.end(), [](const ClipItem& i) {
                     return i.preview.starts_with(kFirstPassword.substr(0, 7));
                 }));

    const std::filesystem::path png_file = join_path(folder, "pixel.png");
    if (auto png = encode_png(pixel_picture())) (void)write_whole_file(png_file, *png, FlushMode::no_flush);
    // No text and no extra types are given, so the entry can come from the picture file alone.
    const auto picture = fixture_copy_and_poll(*client, "Photos", {}, std::nullopt, png_file);
    // Its files are written by the engine's saver, just after the copy is in the list.
    const bool saved = client->engine && client->engine->wait_for_saves(std::chrono::seconds(10));
    items = list_or_empty(*client);
    // The newest entry is copied into an optional, so an empty list fails the check, and
    // describe_clip_item can still show what was there.
    const std::optional<ClipItem> first = items.empty() ? std::nullopt : std::optional<ClipItem>(items[0]);
    std::error_code ec;
    report_check(run, "a copied picture is kept as an image with its size and a thumbnail",
                 picture && *picture && saved && first && first->kind == "image" && first->width == 40 &&
                     first->height == 30 && first->thumb &&
                     std::filesystem::exists(path_from_utf8(*first->thumb), ec),
                 describe_clip_item(first));

    // The signature is the one entry copied with RTF, so the search finds it below the picture and
    // the address. If nothing is rich the id stays empty.
    std::string chosen;
    for (const ClipItem& item : items) {
        if (item.rich) {
            chosen = item.id;
            break;
        }
    }
    const auto rich_copy = history_copy(*client, chosen, false);
    // The pasteboard is read before the plain copy below replaces its content. The text and the
    // RTF type must both be there.
    const auto rich_board = engine_request(*client, "fixture.pasteboard", json::Value::object());
    report_check(run, "choosing an item copies it with its formatting",
                 rich_copy && text_begins_with(reply_member(rich_board, "text"), "Best regards", 12) &&
                     list_holds_text(reply_member(rich_board, "types"), types::rtf),
                 reply_text(rich_board));
    (void)history_copy(*client, chosen, true);
    // The same entry was copied again, this time with `true` for plain text. The text must be
    // unchanged while the RTF type is gone; a reply without a list of types also counts as having
    // no formatting.
    const auto plain_board = engine_request(*client, "fixture.pasteboard", json::Value::object());
    const json::Value* plain_types = reply_member(plain_board, "types");
    report_check(run, "plain-text paste drops the formatting",
                 text_begins_with(reply_member(plain_board, "text"), "Best regards", 12) &&
                     !(plain_types && plain_types->is_array() && list_holds_text(plain_types, types::rtf)),
                 reply_text(plain_board));

    // The pasteboard now holds what the engine itself put there. Polling must not take that for a
    // new copy, so `added` is false and the list stays at picture, address and signature.
    const auto poll = engine_request(*client, "watch.poll", json::Value::object());
    const json::Value* added = reply_member(poll, "added");
    report_check(run, "its own copy isn't recorded twice",
                 added && added->is_bool() && !added->as_bool() && list_or_empty(*client).size() == 3,
                 reply_text(poll));
    // Before it was chosen, the signature was the oldest of the three, so finding it first shows
    // that choosing moved it.
    items = list_or_empty(*client);
    report_check(run, "the chosen item moved to the top", !items.empty() && items[0].id == chosen);

    // The address is now the oldest entry, below signature and picture. Pinning it must lift it
    // from the last place to the first.
    std::string address_id;
    for (const ClipItem& item : items) {
        if (item.preview.starts_with(kAddress.substr(0, 5))) {
            address_id = item.id;
            break;
        }
    }
    (void)history_pin(*client, address_id, true);
    items = list_or_empty(*client);
    report_check(run, "a pinned item goes first", !items.empty() && items[0].id == address_id && items[0].pinned);

    // Eight notes make 11 entries, of which 10 aren't pinned. A limit of 5 must leave five of
    // those plus the pinned address, 6 in all, which is why the unpinned ones are counted apart.
    for (int n = 0; n < 8; ++n) (void)copy_text(*client, "Notepad", fmt::format("note {}", n));
    json::Value five = json::Value::object();
    five.set("max_items", 5);
    const auto trimmed = settings_set(*client, std::move(five));
    items = list_or_empty(*client);
    const auto unpinned = std::count_if(items.begin(), items.end(), [](const ClipItem& i) { return !i.pinned; });
    report_check(run, "\u201CItems to remember\u201D trims the oldest, pinned items don't count",
                 trimmed && trimmed->max_items == 5 && !items.empty() && unpinned == 5 && items[0].pinned,
                 std::to_string(items.size()));
    // The call itself must succeed: a value below the floor is raised to 5, not refused, and the
    // answer shows the value in force.
    json::Value three = json::Value::object();
    three.set("max_items", 3);
    const auto floored = settings_set(*client, std::move(three));
    report_check(run, "the limit has a floor of 5", floored && floored->max_items == 5);

    client.reset();  // stops the engine
    // The starting pair can't equal the expected {1, 1}, so a failed restart or list request fails
    // the check and shows as (99, 0).
    std::pair<std::size_t, std::size_t> back{99, 0};
    // The client lives as long as this `if`, so its engine is gone before the next restart opens
    // the folder.
    if (auto again_client = restart(folder)) {
        if (auto list = history_list(*again_client)) {
            // Total and pinned entries, in that order. The address should be the one entry left;
            // the five notes that survived trimming must not come back.
            back = {list->items.size(), static_cast<std::size_t>(std::count_if(
                                            list->items.begin(), list->items.end(),
                                            [](const ClipItem& i) { return i.pinned; }))};
        }
    }
    report_check(run, "after a restart only pinned items are back (\u201CKeep after restart\u201D off)",
                 back == std::pair<std::size_t, std::size_t>{1, 1}, fmt::format("({}, {})", back.first, back.second));

    // The setting goes in before the copy, so the new text is made with keeping switched on. The
    // end of the block closes the client, and the next restart has to find both on disk.
    if (auto keeping = restart(folder)) {
        json::Value keep = json::Value::object();
        keep.set("keep_all", true);
        (void)settings_set(*keeping, std::move(keep));
        (void)copy_text(*keeping, "Notepad", "kept across restarts");
    }
    std::size_t kept = 0;
    // Two entries are expected: the pinned address and the text just added. If the engine doesn't
    // start, the count stays 0 and the check fails.
    if (auto kept_client = restart(folder)) kept = list_or_empty(*kept_client).size();
    report_check(run, "with it on, everything is back", kept == 2, std::to_string(kept));

    if (auto clearing = restart(folder)) {
        // The answer is the number of entries removed: 1, the unpinned text. The pinned address
        // must remain as the whole list.
        const auto removed = history_clear(*clearing);
        const std::uint64_t count = removed ? *removed : 0;
        items = list_or_empty(*clearing);
        // Ends the client before the folder is removed below. `items` holds its own entries, so
        // the check can still read them.
        clearing.reset();
        report_check(run, "Clear History keeps pinned items", count == 1 && items.size() == 1 && items[0].pinned,
                     fmt::format("{} {}", count, items.size()));
    }
    remove_test_folder(folder);
}

}  // namespace

void run_engine_checks(CheckRun& run) {
    run_format_group(run);
    run_fixture_group(run);
}

}  // namespace tavrin
