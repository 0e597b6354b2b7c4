// windows-settings.json, both ways, from one table of fields per record. Reading: strict JSON, every
// declared field typed, unknown top-level keys kept; a fault anywhere rejects the whole text and the
// caller falls back to the defaults. Writing: the file's text in declared order, then the kept
// keys; the value for the engine with sorted keys.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "base/seconds.hpp"
#include "state/prefs/prefs.hpp"

namespace tavrin {

namespace {

using json::Decoder;
using json::Error;
using json::Member;
using json::Value;

template <class T>
using Read = Result<T, Error>;

constexpr Decoder kPrefsDecoder{true};

// A record field: its key, how its value is read into the record and how it is written.
template <class Rec>
struct Field {
    std::string_view name;
    Status<Error> (*read)(const Value&, Rec&);
    Value (*write)(const Rec&);
};

// An enum's names in the file.
template <class E>
using EnumNames = std::array<std::pair<std::string_view, E>, 2>;
constexpr EnumNames<Placement> kPlacementNames{{{"pointer", Placement::Pointer}, {"center", Placement::Center}}};
constexpr EnumNames<PictureFormat> kPictureFormatNames{{{"png", PictureFormat::Png}, {"jpeg", PictureFormat::Jpeg}}};
constexpr EnumNames<RecordArea> kRecordAreaNames{{{"drag", RecordArea::Drag}, {"screen", RecordArea::Screen}}};

template <class E>
std::string_view enum_text(const EnumNames<E>& names, E value) {
    for (const auto& [text, v] : names) {
        if (v == value) return text;
    }
    return names.front().first;
}

Status<Error> read_u32_into(const Value& v, std::uint32_t& out) {
    auto r = kPrefsDecoder.read_u32(v);
    if (!r) return err(std::move(r).error());
    out = *r;
    return ok_unit;
}

Status<Error> read_bool_into(const Value& v, bool& out) {
    auto r = kPrefsDecoder.read_bool(v);
    if (!r) return err(std::move(r).error());
    out = *r;
    return ok_unit;
}

Status<Error> read_text_into(const Value& v, std::string& out) {
    auto r = kPrefsDecoder.read_string(v);
    if (!r) return err(std::move(r).error());
    out = std::string(*r);
    return ok_unit;
}

// A finite number only: a non-finite time could not be written back as a number.
Status<Error> read_time_into(const Value& v, double& out) {
    auto r = kPrefsDecoder.read_f64(v);
    if (!r) return err(std::move(r).error());
    if (!std::isfinite(*r)) return err(kPrefsDecoder.invalid_value(v, "a finite number"));
    // A number far outside any date (9.3e18) names no time: as if no check had been made.
    out = is_calendar_time(*r) ? *r : 0.0;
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
        if (a.size() != 2) return err(kPrefsDecoder.invalid_length(v, a.size(), "an array of 2 elements"));
        if (auto r = read_u32_into(a[0], s.vk); !r) return r;
        if (auto r = read_u32_into(a[1], s.mods); !r) return r;
        out = s;
        return ok_unit;
    }
    if (!v.is_object()) return err(kPrefsDecoder.invalid_type(v, "struct Shortcut"));
    bool seen_vk = false;
    bool seen_mods = false;
    for (const Member& m : v.as_object()) {
        bool* seen = m.key == "vk" ? &seen_vk : m.key == "mods" ? &seen_mods : nullptr;
        if (!seen) continue;
        if (*seen) return err(kPrefsDecoder.duplicate_field(m));
        *seen = true;
        if (auto r = read_u32_into(m.value, m.key == "vk" ? s.vk : s.mods); !r) return r;
    }
    if (!seen_vk) return err(kPrefsDecoder.missing_field(v, "vk"));
    if (!seen_mods) return err(kPrefsDecoder.missing_field(v, "mods"));
    out = s;
    return ok_unit;
}

// "text", or the one-member object {"text": null}.
template <class E>
Status<Error> read_enum_into(const Value& v, E& out, std::string_view type_name, const EnumNames<E>& variants) {
    const auto expected = [&variants] { return json::expected_one_of({variants[0].first, variants[1].first}); };
    if (v.is_object()) {
        if (v.size() != 1) return err(kPrefsDecoder.invalid_value(v, "map with a single key"));
        const Member& m = v.as_object().front();
        for (const auto& [text, value] : variants) {
            if (m.key != text) continue;
            if (!m.value.is_null()) return err(kPrefsDecoder.invalid_type(m.value, "unit variant"));
            out = value;
            return ok_unit;
        }
        return err(kPrefsDecoder.unknown_variant(Value(m.key), expected()));
    }
    if (!v.is_string()) return err(kPrefsDecoder.invalid_type(v, type_name));
    for (const auto& [text, value] : variants) {
        if (v.as_string() == text) {
            out = value;
            return ok_unit;
        }
    }
    return err(kPrefsDecoder.unknown_variant(v, expected()));
}

// Reads a record given as an object (by key) or an array (by position, trailing fields keep
// their defaults). A declared key named twice is a fault; other keys are left to `unknown`.
template <class Rec, std::size_t N, class Unknown>
Status<Error> read_record(const Value& v, Rec& out, std::string_view type_name,
                          const std::array<Field<Rec>, N>& fields, bool allow_array, Unknown unknown) {
    if (v.is_array() && allow_array) {
        const json::Array& a = v.as_array();
        if (a.size() > N) return err(kPrefsDecoder.invalid_length(v, a.size(), "fewer elements in array"));
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (auto r = fields[i].read(a[i], out); !r) return r;
        }
        return ok_unit;
    }
    if (!v.is_object()) return err(kPrefsDecoder.invalid_type(v, type_name));
    std::array<bool, N> seen{};
    for (const Member& m : v.as_object()) {
        std::size_t i = 0;
        while (i < N && fields[i].name != m.key) ++i;
        if (i == N) {
            unknown(m);
            continue;
        }
        if (seen[i]) return err(kPrefsDecoder.duplicate_field(m));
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
        if (c >= '1' && c <= '9') return err(kPrefsDecoder.invalid_value(*v, "a number a double can hold"));
    }
    return ok_unit;
}

Status<Error> read_placement(const Value& v, Placement& out) {
    return read_enum_into(v, out, "enum Placement", kPlacementNames);
}

Status<Error> read_picture_format(const Value& v, PictureFormat& out) {
    return read_enum_into(v, out, "enum PictureFormat", kPictureFormatNames);
}

Status<Error> read_record_area(const Value& v, RecordArea& out) {
    return read_enum_into(v, out, "enum RecordArea", kRecordAreaNames);
}

Value shortcut_value(const std::optional<Shortcut>& s) {
    if (!s) return Value(nullptr);
    Value v = Value::object();
    v.set("vk", s->vk);
    v.set("mods", s->mods);
    return v;
}

// The reader rejects null here, so a non-finite time is stored as 0 ("never checked") rather
// than written as null and losing every preference at the next start; so is one far outside any date.
double storable_time(double t) { return is_calendar_time(t) ? t : 0.0; }

// The record's members in declared order.
template <class Rec, std::size_t N>
Value record_value(const Rec& rec, const std::array<Field<Rec>, N>& fields) {
    Value v = Value::object();
    for (const Field<Rec>& f : fields) v.set(f.name, f.write(rec));
    return v;
}

constexpr auto as_is = [](const auto& value) { return value; };

// The field `name` at `Member` of a record `R`, read by `Read` and written as `Write` makes it.
template <class R, auto Member, auto Read, auto Write = as_is>
constexpr Field<R> field(std::string_view name) {
    return {name, [](const Value& v, R& r) { return Read(v, r.*Member); },
            [](const R& r) { return Value(Write(r.*Member)); }};
}

const std::array<Field<ScreenshotPrefs>, 7> kScreenshotFields{{
    field<ScreenshotPrefs, &ScreenshotPrefs::shortcut, read_shortcut_into, shortcut_value>("shortcut"),
    field<ScreenshotPrefs, &ScreenshotPrefs::copy, read_bool_into>("copy"),
    field<ScreenshotPrefs, &ScreenshotPrefs::save, read_bool_into>("save"),
    field<ScreenshotPrefs, &ScreenshotPrefs::folder, read_text_into>("folder"),
    field<ScreenshotPrefs, &ScreenshotPrefs::format, read_picture_format, picture_format_text>("format"),
    field<ScreenshotPrefs, &ScreenshotPrefs::sound, read_bool_into>("sound"),
    field<ScreenshotPrefs, &ScreenshotPrefs::thumbnail, read_u32_into>("thumbnail"),
}};

const std::array<Field<RecordingPrefs>, 11> kRecordingFields{{
    field<RecordingPrefs, &RecordingPrefs::shortcut, read_shortcut_into, shortcut_value>("shortcut"),
    field<RecordingPrefs, &RecordingPrefs::area, read_record_area, record_area_text>("area"),
    field<RecordingPrefs, &RecordingPrefs::longest, read_u32_into>("longest"),
    field<RecordingPrefs, &RecordingPrefs::fps, read_u32_into>("fps"),
    field<RecordingPrefs, &RecordingPrefs::half, read_bool_into>("half"),
    field<RecordingPrefs, &RecordingPrefs::pointer, read_bool_into>("pointer"),
    field<RecordingPrefs, &RecordingPrefs::audio, read_bool_into>("audio"),
    field<RecordingPrefs, &RecordingPrefs::copy, read_bool_into>("copy"),
    field<RecordingPrefs, &RecordingPrefs::reveal, read_bool_into>("reveal"),
    field<RecordingPrefs, &RecordingPrefs::folder, read_text_into>("folder"),
    field<RecordingPrefs, &RecordingPrefs::thumbnail, read_u32_into>("thumbnail"),
}};

const std::array<Field<Prefs>, 12> kPrefsFields{{
    field<Prefs, &Prefs::version, read_u32_into>("version"),
    field<Prefs, &Prefs::show_history, read_shortcut_into, shortcut_value>("show_history"),
    field<Prefs, &Prefs::quick_paste, read_bool_into>("quick_paste"),
    field<Prefs, &Prefs::quick_mods, read_u32_into>("quick_mods"),
    field<Prefs, &Prefs::paste_after, read_bool_into>("paste_after"),
    field<Prefs, &Prefs::placement, read_placement, placement_text>("placement"),
    field<Prefs, &Prefs::check_updates, read_bool_into>("check_updates"),
    field<Prefs, &Prefs::last_update_check, read_time_into, storable_time>("last_update_check"),
    field<Prefs, &Prefs::skipped_version, read_text_into>("skipped_version"),
    field<Prefs, &Prefs::login_set_up, read_bool_into>("login_set_up"),
    {"screenshot",
     [](const Value& v, Prefs& p) {
         p.screenshot = ScreenshotPrefs{};
         return read_record(v, p.screenshot, "struct ScreenshotPrefs", kScreenshotFields, true, skip_member);
     },
     [](const Prefs& p) { return record_value(p.screenshot, kScreenshotFields); }},
    {"recording",
     [](const Value& v, Prefs& p) {
         p.recording = RecordingPrefs{};
         return read_record(v, p.recording, "struct RecordingPrefs", kRecordingFields, true, skip_member);
     },
     [](const Prefs& p) { return record_value(p.recording, kRecordingFields); }},
}};

// Declared names can't come back out of `extra`: a second "version" key would get the whole
// file rejected when it is read again.
bool is_declared_key(std::string_view key) {
    return std::any_of(kPrefsFields.begin(), kPrefsFields.end(), [key](const auto& f) { return f.name == key; });
}

// What stands for the value of each key of `extra`: a copy with its members sorted, or null, for a
// measure that needn't copy them.
enum class UnknownValues : std::uint8_t { copied, null };

// Members in declared order, then `extra` in ascending key order.
Value ordered_value(const Prefs& p, UnknownValues values = UnknownValues::copied) {
    Value v = record_value(p, kPrefsFields);
    for (const auto& [key, value] : unknown_members(p.extra)) {
        if (is_declared_key(key)) continue;
        Value copy;
        if (values == UnknownValues::copied) {
            copy = value;
            json::sort_keys(copy);
        }
        v.as_object().push_back(json::Member{key, std::move(copy), {}});
    }
    return v;
}

}  // namespace

bool operator==(const UnknownKeys& a, const UnknownKeys& b) {
    return a.members == b.members || unknown_members(a) == unknown_members(b);
}

UnknownKeys unknown_keys(std::map<std::string, Value> members) {
    if (members.empty()) return {};
    return {std::make_shared<const std::map<std::string, Value>>(std::move(members))};
}

const std::map<std::string, Value>& unknown_members(const UnknownKeys& keys) {
    // Never destroyed: a save on a thread that outlives main may still ask.
    static const auto* none = new std::map<std::string, Value>();
    return keys.members ? *keys.members : *none;
}

std::string_view placement_text(Placement p) { return enum_text(kPlacementNames, p); }
std::string_view picture_format_text(PictureFormat f) { return enum_text(kPictureFormatNames, f); }
std::string_view record_area_text(RecordArea a) { return enum_text(kRecordAreaNames, a); }

std::string prefs_to_text(const Prefs& p) { return json::write_pretty(ordered_value(p)); }

std::size_t prefs_text_size(const Prefs& p, std::size_t limit) {
    // A member's value is laid out on its own, one level in, whatever stands around it, and sorted
    // members take the room they took unsorted: so the text with null for each unknown value, less
    // those nulls, and then each value's own text, is the file's text.
    const Value outline = ordered_value(p, UnknownValues::null);
    const std::size_t nulls = (outline.size() - kPrefsFields.size()) * std::string_view("null").size();
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    const std::size_t outline_limit = limit > most - nulls ? most : limit + nulls;
    std::size_t size = json::pretty_size(outline, outline_limit) - nulls;
    for (const auto& [key, value] : unknown_members(p.extra)) {
        if (size > limit) break;
        if (is_declared_key(key)) continue;
        size += json::pretty_size(value, limit - size, 1);
    }
    return size;
}

Value preferences_to_value(const Prefs& p) {
    Value v = ordered_value(p);
    json::sort_keys(v);
    return v;
}

Result<Prefs, Error> parse_prefs(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return err(std::move(parsed).error());
    Prefs p;
    p.version = 0;  // a file without "version" predates the layout versions
    if (auto r = read_record(*parsed, p, "struct Prefs", kPrefsFields, false, skip_member); !r)
        return err(std::move(r).error());
    if (auto r = check_time_in_range(text, *parsed); !r) return err(std::move(r).error());
    // The unknown keys' values are taken from what was read, not copied: they may be most of the file.
    std::map<std::string, Value> extra;
    for (Member& m : parsed->as_object()) {
        if (is_declared_key(m.key)) continue;
        json::keep_last_duplicates(m.value);
        json::sort_keys(m.value);
        extra.insert_or_assign(std::move(m.key), std::move(m.value));  // a repeated unknown key keeps its last value
    }
    p.extra = unknown_keys(std::move(extra));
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
    if (!parsed->is_object()) return err(kPrefsDecoder.invalid_type(*parsed, "struct Shortcut"));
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
