// The preferences as text and as a JSON value: the file's text in declared order, the value with
// sorted keys.
#include <cmath>

#include "state/prefs/prefs.hpp"

namespace tavrin {

std::string_view placement_text(Placement p) { return p == Placement::Center ? "center" : "pointer"; }
std::string_view picture_format_text(PictureFormat f) { return f == PictureFormat::Jpeg ? "jpeg" : "png"; }
std::string_view record_area_text(RecordArea a) { return a == RecordArea::Screen ? "screen" : "drag"; }

namespace {

using json::Value;

Value shortcut_value(const std::optional<Shortcut>& s) {
    if (!s) return Value(nullptr);
    Value v = Value::object();
    v.set("vk", s->vk);
    v.set("mods", s->mods);
    return v;
}

// The reader rejects null here, so a non-finite time is stored as 0 ("never checked") rather
// than written as null and losing every preference at the next start.
double storable_time(double t) { return std::isfinite(t) ? t : 0.0; }

// Declared names can't come back out of `extra`: a second "version" key would get the whole
// file rejected when it is read again.
bool is_declared_key(std::string_view key) {
    static constexpr std::string_view kDeclared[] = {
        "version",          "show_history",    "quick_paste",  "quick_mods", "paste_after", "placement",
        "check_updates",    "last_update_check", "skipped_version", "login_set_up", "screenshot", "recording"};
    for (std::string_view d : kDeclared)
        if (d == key) return true;
    return false;
}

// Members in declared order, then `extra` in ascending key order.
Value ordered_value(const Prefs& p) {
    Value shot = Value::object();
    shot.set("shortcut", shortcut_value(p.screenshot.shortcut));
    shot.set("copy", p.screenshot.copy);
    shot.set("save", p.screenshot.save);
    shot.set("folder", p.screenshot.folder);
    shot.set("format", picture_format_text(p.screenshot.format));
    shot.set("sound", p.screenshot.sound);
    shot.set("thumbnail", p.screenshot.thumbnail);

    Value rec = Value::object();
    rec.set("shortcut", shortcut_value(p.recording.shortcut));
    rec.set("area", record_area_text(p.recording.area));
    rec.set("longest", p.recording.longest);
    rec.set("fps", p.recording.fps);
    rec.set("half", p.recording.half);
    rec.set("pointer", p.recording.pointer);
    rec.set("audio", p.recording.audio);
    rec.set("copy", p.recording.copy);
    rec.set("reveal", p.recording.reveal);
    rec.set("folder", p.recording.folder);
    rec.set("thumbnail", p.recording.thumbnail);

    Value v = Value::object();
    v.set("version", p.version);
    v.set("show_history", shortcut_value(p.show_history));
    v.set("quick_paste", p.quick_paste);
    v.set("quick_mods", p.quick_mods);
    v.set("paste_after", p.paste_after);
    v.set("placement", placement_text(p.placement));
    v.set("check_updates", p.check_updates);
    v.set("last_update_check", storable_time(p.last_update_check));
    v.set("skipped_version", p.skipped_version);
    v.set("login_set_up", p.login_set_up);
    v.set("screenshot", std::move(shot));
    v.set("recording", std::move(rec));
    for (const auto& [key, value] : p.extra) {
        if (is_declared_key(key)) continue;
        Value copy = value;
        json::sort_keys(copy);
        v.as_object().push_back(json::Member{key, std::move(copy), {}});
    }
    return v;
}

}  // namespace

std::string prefs_to_text(const Prefs& p) { return json::write_pretty(ordered_value(p)); }

Value preferences_to_value(const Prefs& p) {
    Value v = ordered_value(p);
    json::sort_keys(v);
    return v;
}

}  // namespace tavrin
