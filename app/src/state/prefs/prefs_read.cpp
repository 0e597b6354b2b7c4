// Reading windows-settings.json: strict JSON, every declared field typed, unknown top-level keys
// kept. A fault anywhere rejects the whole text; the caller falls back to the defaults.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "state/prefs/prefs.hpp"

namespace tavrin {

namespace {

using json::Decoder;
using json::Error;
using json::Member;
using json::Value;

template <class T>
using Read = Result<T, Error>;

constexpr Decoder kDecoder{true};

// A record field: its key and how its value is read into the record.
template <class Rec>
struct Field {
    std::string_view name;
    Status<Error> (*read)(const Value&, Rec&);
};

Status<Error> read_u32_into(const Value& v, std::uint32_t& out) {
    auto r = kDecoder.read_u32(v);
    if (!r) return err(std::move(r).error());
    out = *r;
    return ok_unit;
}

Status<Error> read_bool_into(const Value& v, bool& out) {
    auto r = kDecoder.read_bool(v);
    if (!r) return err(std::move(r).error());
    out = *r;
    return ok_unit;
}

Status<Error> read_text_into(const Value& v, std::string& out) {
    auto r = kDecoder.read_string(v);
    if (!r) return err(std::move(r).error());
    out = std::string(*r);
    return ok_unit;
}

// A finite number only: a non-finite time could not be written back as a number.
Status<Error> read_time_into(const Value& v, double& out) {
    auto r = kDecoder.read_f64(v);
    if (!r) return err(std::move(r).error());
    if (!std::isfinite(*r)) return err(kDecoder.invalid_value(v, "a finite number"));
    out = *r;
    return ok_unit;
}

// null: no shortcut; {"vk":..,"mods":..} in either order (other members skipped); [vk, mods].
Status<Error> read_shortcut_into(const Value& v, std::optional<Shortcut>& out) {
    if (v.is_null()) {
        out.reset();
        return ok_unit;
    }
    Shortcut s;
    if (v.is_array()) {
        const json::Array& a = v.as_array();
        if (a.size() != 2) return err(kDecoder.invalid_length(v, a.size(), "an array of 2 elements"));
        if (auto r = read_u32_into(a[0], s.vk); !r) return r;
        if (auto r = read_u32_into(a[1], s.mods); !r) return r;
        out = s;
        return ok_unit;
    }
    if (!v.is_object()) return err(kDecoder.invalid_type(v, "struct Shortcut"));
    bool seen_vk = false;
    bool seen_mods = false;
    for (const Member& m : v.as_object()) {
        bool* seen = m.key == "vk" ? &seen_vk : m.key == "mods" ? &seen_mods : nullptr;
        if (!seen) continue;
        if (*seen) return err(kDecoder.duplicate_field(m));
        *seen = true;
        if (auto r = read_u32_into(m.value, m.key == "vk" ? s.vk : s.mods); !r) return r;
    }
    if (!seen_vk) return err(kDecoder.missing_field(v, "vk"));
    if (!seen_mods) return err(kDecoder.missing_field(v, "mods"));
    out = s;
    return ok_unit;
}

// "text", or the one-member object {"text": null}.
template <class E>
Status<Error> read_enum_into(const Value& v, E& out, std::string_view type_name,
                             std::initializer_list<std::pair<std::string_view, E>> variants,
                             std::initializer_list<std::string_view> names) {
    if (v.is_object()) {
        if (v.size() != 1) return err(kDecoder.invalid_value(v, "map with a single key"));
        const Member& m = v.as_object().front();
        for (const auto& [text, value] : variants) {
            if (m.key != text) continue;
            if (!m.value.is_null()) return err(kDecoder.invalid_type(m.value, "unit variant"));
            out = value;
            return ok_unit;
        }
        return err(kDecoder.unknown_variant(Value(m.key), json::expected_one_of(names)));
    }
    if (!v.is_string()) return err(kDecoder.invalid_type(v, type_name));
    for (const auto& [text, value] : variants) {
        if (v.as_string() == text) {
            out = value;
            return ok_unit;
        }
    }
    return err(kDecoder.unknown_variant(v, json::expected_one_of(names)));
}

// Reads a record given as an object (by key) or an array (by position, trailing fields keep
// their defaults). A declared key named twice is a fault; other keys are left to `unknown`.
template <class Rec, std::size_t N, class Unknown>
Status<Error> read_record(const Value& v, Rec& out, std::string_view type_name,
                          const std::array<Field<Rec>, N>& fields, bool allow_array, Unknown unknown) {
    if (v.is_array() && allow_array) {
        const json::Array& a = v.as_array();
        if (a.size() > N) return err(kDecoder.invalid_length(v, a.size(), "fewer elements in array"));
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (auto r = fields[i].read(a[i], out); !r) return r;
        }
        return ok_unit;
    }
    if (!v.is_object()) return err(kDecoder.invalid_type(v, type_name));
    std::array<bool, N> seen{};
    for (const Member& m : v.as_object()) {
        std::size_t i = 0;
        while (i < N && fields[i].name != m.key) ++i;
        if (i == N) {
            unknown(m);
            continue;
        }
        if (seen[i]) return err(kDecoder.duplicate_field(m));
        seen[i] = true;
        if (auto r = fields[i].read(m.value, out); !r) return r;
    }
    return ok_unit;
}

void skip_member(const Member&) {}

// The bytes of a value in the text it was read from; empty when it has no position there.
std::string_view value_text(std::string_view text, const Value& v) {
    if (!v.pos().known() || !v.end().known()) return {};
    auto offset_of = [text](json::Position at) -> std::size_t {
        std::size_t line_start = 0;
        for (std::uint32_t line = 1; line < at.line; ++line) {
            line_start = text.find('\n', line_start);
            if (line_start == std::string_view::npos) return text.size();
            ++line_start;
        }
        return std::min(text.size(), line_start + at.column - 1);
    };
    const std::size_t first = offset_of(v.pos());
    const std::size_t last = offset_of(v.end());
    if (last < first || last >= text.size()) return {};
    return text.substr(first, last - first + 1);
}

// The reader turns a number too small for a double into 0. As a time that is out of range just as
// one too large is, so it rejects the file the same way.
Status<Error> check_time_in_range(std::string_view text, const Value& object) {
    const Value* v = object.is_object() ? object.find("last_update_check") : nullptr;
    if (v == nullptr || !v->is_number() || v->to_f64() != 0) return ok_unit;
    for (char c : value_text(text, *v)) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return err(kDecoder.invalid_value(*v, "a number a double can hold"));
    }
    return ok_unit;
}

Status<Error> read_placement(const Value& v, Placement& out) {
    return read_enum_into(v, out, "enum Placement",
                          {{"pointer", Placement::Pointer}, {"center", Placement::Center}},
                          {"pointer", "center"});
}

Status<Error> read_picture_format(const Value& v, PictureFormat& out) {
    return read_enum_into(v, out, "enum PictureFormat",
                          {{"png", PictureFormat::Png}, {"jpeg", PictureFormat::Jpeg}}, {"png", "jpeg"});
}

Status<Error> read_record_area(const Value& v, RecordArea& out) {
    return read_enum_into(v, out, "enum RecordArea",
                          {{"drag", RecordArea::Drag}, {"screen", RecordArea::Screen}}, {"drag", "screen"});
}

const std::array<Field<ScreenshotPrefs>, 7> kScreenshotFields{{
    {"shortcut", [](const Value& v, ScreenshotPrefs& s) { return read_shortcut_into(v, s.shortcut); }},
    {"copy", [](const Value& v, ScreenshotPrefs& s) { return read_bool_into(v, s.copy); }},
    {"save", [](const Value& v, ScreenshotPrefs& s) { return read_bool_into(v, s.save); }},
    {"folder", [](const Value& v, ScreenshotPrefs& s) { return read_text_into(v, s.folder); }},
    {"format", [](const Value& v, ScreenshotPrefs& s) { return read_picture_format(v, s.format); }},
    {"sound", [](const Value& v, ScreenshotPrefs& s) { return read_bool_into(v, s.sound); }},
    {"thumbnail", [](const Value& v, ScreenshotPrefs& s) { return read_u32_into(v, s.thumbnail); }},
}};

const std::array<Field<RecordingPrefs>, 11> kRecordingFields{{
    {"shortcut", [](const Value& v, RecordingPrefs& r) { return read_shortcut_into(v, r.shortcut); }},
    {"area", [](const Value& v, RecordingPrefs& r) { return read_record_area(v, r.area); }},
    {"longest", [](const Value& v, RecordingPrefs& r) { return read_u32_into(v, r.longest); }},
    {"fps", [](const Value& v, RecordingPrefs& r) { return read_u32_into(v, r.fps); }},
    {"half", [](const Value& v, RecordingPrefs& r) { return read_bool_into(v, r.half); }},
    {"pointer", [](const Value& v, RecordingPrefs& r) { return read_bool_into(v, r.pointer); }},
    {"audio", [](const Value& v, RecordingPrefs& r) { return read_bool_into(v, r.audio); }},
    {"copy", [](const Value& v, RecordingPrefs& r) { return read_bool_into(v, r.copy); }},
    {"reveal", [](const Value& v, RecordingPrefs& r) { return read_bool_into(v, r.reveal); }},
    {"folder", [](const Value& v, RecordingPrefs& r) { return read_text_into(v, r.folder); }},
    {"thumbnail", [](const Value& v, RecordingPrefs& r) { return read_u32_into(v, r.thumbnail); }},
}};

const std::array<Field<Prefs>, 12> kPrefsFields{{
    {"version", [](const Value& v, Prefs& p) { return read_u32_into(v, p.version); }},
    {"show_history", [](const Value& v, Prefs& p) { return read_shortcut_into(v, p.show_history); }},
    {"quick_paste", [](const Value& v, Prefs& p) { return read_bool_into(v, p.quick_paste); }},
    {"quick_mods", [](const Value& v, Prefs& p) { return read_u32_into(v, p.quick_mods); }},
    {"paste_after", [](const Value& v, Prefs& p) { return read_bool_into(v, p.paste_after); }},
    {"placement", [](const Value& v, Prefs& p) { return read_placement(v, p.placement); }},
    {"check_updates", [](const Value& v, Prefs& p) { return read_bool_into(v, p.check_updates); }},
    {"last_update_check", [](const Value& v, Prefs& p) { return read_time_into(v, p.last_update_check); }},
    {"skipped_version", [](const Value& v, Prefs& p) { return read_text_into(v, p.skipped_version); }},
    {"login_set_up", [](const Value& v, Prefs& p) { return read_bool_into(v, p.login_set_up); }},
    {"screenshot",
     [](const Value& v, Prefs& p) {
         p.screenshot = ScreenshotPrefs{};
         return read_record(v, p.screenshot, "struct ScreenshotPrefs", kScreenshotFields, true, skip_member);
     }},
    {"recording",
     [](const Value& v, Prefs& p) {
         p.recording = RecordingPrefs{};
         return read_record(v, p.recording, "struct RecordingPrefs", kRecordingFields, true, skip_member);
     }},
}};

}  // namespace

Result<Prefs, Error> parse_prefs(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return err(std::move(parsed).error());
    Prefs p;
    p.version = 0;  // a file without "version" predates the layout versions
    std::map<std::string, Value> extra;
    auto keep_unknown = [&extra](const Member& m) {
        Value v = m.value;
        json::keep_last_duplicates(v);
        json::sort_keys(v);
        extra.insert_or_assign(m.key, std::move(v));  // a repeated unknown key keeps its last value
    };
    if (auto r = read_record(*parsed, p, "struct Prefs", kPrefsFields, false, keep_unknown); !r)
        return err(std::move(r).error());
    if (auto r = check_time_in_range(text, *parsed); !r) return err(std::move(r).error());
    p.extra = std::move(extra);
    return p;
}

Prefs normalize_prefs(Prefs p) {
    constexpr std::uint32_t kChosenMods = kModAlt | kModCtrl | kModWin;
    if (p.quick_mods & kChosenMods)
        p.quick_mods &= 15;
    else
        p.quick_mods = kModAlt | kModCtrl | kModShift;

    auto one_of = [](std::uint32_t v, std::initializer_list<std::uint32_t> allowed) {
        for (std::uint32_t a : allowed)
            if (a == v) return true;
        return false;
    };
    if (!one_of(p.recording.longest, {15, 30, 60, 120, 300})) p.recording.longest = 60;
    if (p.recording.fps != 60) p.recording.fps = 30;
    if (!one_of(p.recording.thumbnail, {0, 5, 10, 15, 30, 60})) p.recording.thumbnail = 15;
    if (!one_of(p.screenshot.thumbnail, {0, 5, 10, 15, 30, 60})) p.screenshot.thumbnail = 15;

    // Layout 0 had the sound of recordings off by default; from layout 1 the choice is the user's.
    if (p.version == 0) {
        p.recording.audio = true;
        p.version = 1;
    }
    return p;
}

Result<Shortcut, Error> deserialize_shortcut(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return err(std::move(parsed).error());
    if (!parsed->is_object()) return err(kDecoder.invalid_type(*parsed, "struct Shortcut"));
    std::optional<Shortcut> s;
    if (auto r = read_shortcut_into(*parsed, s); !r) return err(std::move(r).error());
    return *s;
}

Prefs prefs_from_json(std::string_view text) {
    auto parsed = parse_prefs(text);
    if (!parsed) return normalize_prefs(Prefs{});
    return normalize_prefs(std::move(parsed).value());
}

}  // namespace tavrin
