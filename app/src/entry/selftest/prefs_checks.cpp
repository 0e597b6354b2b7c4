// Groups "Preferences", "Window placement" and "List".
#include <cstdlib>
#include <string>
#include <string_view>

#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/samples.hpp"
#include "entry/selftest/selftest.hpp"
#include "gui/app/placement.hpp"
#include "state/engine_client/item_text.hpp"
#include "state/prefs/prefs.hpp"

namespace tavrin {

namespace {

// A sample read as the preferences file is read: the reader, then the load normalisation.
Prefs read_sample(std::string_view text) {
    // Text that fails to parse yields default Prefs instead of an error, so a typo in a sample
    // shows up only as default values.
    auto parsed = parse_prefs(text);
    return normalize_prefs(parsed ? std::move(parsed).value() : Prefs{});
}

// Returns null both for a value that isn't an object and for a missing key, so lookups can be
// chained with a null test between them.
const json::Value* member(const json::Value& object, std::string_view key) {
    return object.is_object() ? object.find(key) : nullptr;
}

// Shared edges count as inside, which the checks at the screen's border rely on.
bool inside(const PixelRect& r, const PixelRect& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// Centred within a pixel of rounding.
bool centred_on(const PixelRect& r, const PixelRect& area) {
    // An odd remainder can't be split evenly: a width of 301 in an area of 1000 leaves 699, that
    // is 349 on one side and 350 on the other.
    return std::abs((r.left - area.left) - (area.right - r.right)) <= 1 &&
           std::abs((r.top - area.top) - (area.bottom - r.bottom)) <= 1;
}

// The List window for a placement preference, as the main window places it.
PixelRect place_list(Placement placement, PixelPoint cursor, PixelRect work, double scale) {
    // The cursor is passed for Center too, so the centred checks also show that it has no pull
    // there.
    return gui::place_view(View::List, gui::opens_at_pointer(View::List, placement == Placement::Pointer), cursor,
                          work, scale);
}

}  // namespace

void run_preference_checks(CheckRun& run) {
    print_group_header(run, "Preferences");
    const Prefs defaults;
    report_check(run, "defaults: paste after choosing, at the pointer, updates on",
                 defaults.paste_after && defaults.placement == Placement::Pointer && defaults.check_updates);
    const ScreenshotPrefs& shot = defaults.screenshot;
    report_check(run, "defaults: screenshots copied and saved as PNG with sound",
                 shot.copy && shot.save && picture_format_text(shot.format) == "png" && shot.sound);
    const RecordingPrefs& rec = defaults.recording;
    // `longest` is in seconds, so 60 is the 1 min of the name.
    report_check(run,
                 "defaults: recordings of a dragged area, 1 min, 30 fps, full size, pointer, with sound, copied, "
                 "not shown in Explorer",
                 record_area_text(rec.area) == "drag" && rec.longest == 60 && rec.fps == 30 && !rec.half &&
                     rec.pointer && rec.audio && rec.copy && !rec.reveal);

    constexpr std::string_view kOldFile = R"({"recording":{"audio":false,"fps":30}})";
    // Parsed without normalisation to see the version as read: a file without one reads as 0.
    // read_sample below also normalises, which raises the version to 1 and turns the sound on
    // although the file says false.
    auto old_file = parse_prefs(kOldFile);
    const Prefs migrated = read_sample(kOldFile);
    report_check(run, "a 1.0.0 file (no version) gets the computer's sound once",
                 old_file && old_file->version == 0 && migrated.version == 1 && migrated.recording.audio);
    // With version 1 already in the file the conversion doesn't run again, so the user's false is
    // kept.
    report_check(run, "sound turned off after 1.0.1 stays off",
                 !read_sample(R"({"version":1,"recording":{"audio":false}})").recording.audio);
    report_check(run, "defaults: a thumbnail for 15 s after screenshots and recordings",
                 shot.thumbnail == 15 && rec.thumbnail == 15);
    // 0 is a valid choice meaning no thumbnail and must not be taken for a missing value; 7 isn't
    // an allowed time and becomes 15.
    const Prefs thumbs = read_sample(R"({"screenshot":{"thumbnail":0},"recording":{"thumbnail":7}})");
    report_check(run, "thumbnails can be off; other times become 15 s",
                 thumbs.screenshot.thumbnail == 0 && thumbs.recording.thumbnail == 15);
    const Prefs screen = read_sample(R"({"recording":{"area":"screen"}})");
    const json::Value screen_value = preferences_to_value(screen);
    // These pointers lead into screen_value, so it has to stay a named local while they are used.
    // Each step is tested for null before the next.
    const json::Value* screen_recording = member(screen_value, "recording");
    const json::Value* area = screen_recording ? member(*screen_recording, "area") : nullptr;
    report_check(run, "the recording area is stored",
                 screen.recording.area == RecordArea::Screen && area && area->is_string() &&
                     area->as_string() == "screen");

    // Combines three cases: a null shortcut, which differs from a missing one; an unknown member;
    // and recording values that aren't allowed. fps 7 becomes 30 and longest 9 becomes 60, the
    // same as the defaults.
    const Prefs odd = read_sample(R"({"show_history":null,"future":{"x":1},"recording":{"fps":7,"longest":9}})");
    report_check(run, "a removed shortcut stays removed", !odd.show_history);
    // The sample has no screenshot member, so its shortcut must be the default Win+Alt+S, {0x53,
    // 9}.
    report_check(run, "missing fields take defaults",
                 odd.screenshot.shortcut == Shortcut{0x53, 9} && odd.quick_paste);
    report_check(run, "unknown fields survive", member(preferences_to_value(odd), "future") != nullptr);
    report_check(run, "out-of-range recording values are brought back",
                 odd.recording.longest == 60 && odd.recording.fps == 30);

    // Every field set here differs from its default, so one that is lost in saving or loading
    // comes back as the default and breaks the comparison. The false for audio also shows that a
    // newly saved file doesn't get the sound switched on at load.
    Prefs sample;
    sample.paste_after = false;
    sample.recording.area = RecordArea::Screen;
    sample.recording.audio = false;
    sample.screenshot.thumbnail = 30;
    sample.recording.thumbnail = 0;
    const auto folder = make_test_folder("prefs");
    const auto saved = save_prefs(sample, folder);
    report_check(run, "preferences round-trip through the file", saved && load_prefs(folder) == sample);
    // Only now, since load_prefs above still needed the file.
    remove_test_folder(folder);
}

void run_placement_checks(CheckRun& run) {
    print_group_header(run, "Window placement");
    const PixelRect primary{0, 0, 1920, 1040};
    // Lies left of the primary screen, so its x coordinates are negative and its right edge is 0.
    const PixelRect left_monitor{-1920, 0, 0, 1040};
    const PixelPoint pointer{400, 300};
    // The window must contain the pointer, with its top left corner at most 24 pixels away in each
    // direction.
    const PixelRect at = place_list(Placement::Pointer, pointer, primary, 1.0);
    report_check(run, "at the pointer",
                 at.contains(pointer.x, pointer.y) && pointer.x - at.left <= 24 && pointer.y - at.top <= 24);
    // The pointer is 10 pixels from the right and bottom edges, too close for the window to fit
    // beyond it. It must be pushed back just far enough for its edges to meet the screen's, here
    // at a scale of 1.5.
    const PixelRect edge = place_list(Placement::Pointer, {1910, 1030}, primary, 1.5);
    report_check(run, "kept inside the screen at the right and bottom",
                 inside(edge, primary) && edge.right == primary.right && edge.bottom == primary.bottom);
    const PixelRect centre = place_list(Placement::Center, pointer, primary, 1.0);
    report_check(run, "centred", inside(centre, primary) && centred_on(centre, primary));
    const PixelPoint left_pointer{-1500, 200};
    const PixelRect on_left = place_list(Placement::Pointer, left_pointer, left_monitor, 1.0);
    // Five pixels from the right edge (0) and the bottom (1040). Placement that took 0 as the left
    // limit would move the window onto the primary screen.
    const PixelRect left_edge = place_list(Placement::Pointer, {-5, 1035}, left_monitor, 1.0);
    const PixelRect left_centre = place_list(Placement::Center, left_pointer, left_monitor, 1.0);
    report_check(run, "a second monitor on the left",
                 on_left.contains(left_pointer.x, left_pointer.y) && inside(left_edge, left_monitor) &&
                     left_edge.right == left_monitor.right && left_edge.bottom == left_monitor.bottom &&
                     inside(left_centre, left_monitor) && centred_on(left_centre, left_monitor));
}

void run_list_checks(CheckRun& run) {
    print_group_header(run, "List");
    // A fixed time in milliseconds instead of the clock, so the ages come out the same on each
    // run. The two absolute times below are 259,200,000 ms (3 days) and 1,814,400,000 ms (21 days,
    // so 3 weeks) earlier.
    constexpr std::int64_t now = 1800000000000;
    report_check(run, "\u201Cnow\u201D, minutes, hours, days, weeks",
                 age_text(now - 20'000, now) == "now" && age_text(now - 5 * 60'000, now) == "5 min" &&
                     age_text(now - 2 * 3'600'000, now) == "2 h" && age_text(1799740800000, now) == "3 d" &&
                     age_text(1798185600000, now) == "3 wk");
    // Created at `now`, so the age part of the subtitle reads "now".
    ClipItem picture = make_sample_item("i", "", now, false, 0, true);
    picture.width = 640;
    picture.height = 400;
    picture.source = "Photos";
    report_check(run, "a picture says its size and where it came from",
                 item_subtitle(picture, now) == "640 \u00D7 400  \u00B7  Photos  \u00B7  now");
    // One line break makes two lines. Only the start is compared, which leaves the rest of the
    // subtitle free to change.
    const ClipItem two_lines = make_sample_item("x", "Best regards,\nAnna", now - 120'000, false, 0, false);
    report_check(run, "text says its lines", item_subtitle(two_lines, now).starts_with("2 lines"));
}

}  // namespace tavrin
