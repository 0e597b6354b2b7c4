// JSON reader, value type and writers owned by the project.
//
// Why not a library: the engine's files, its request replies and the preferences file need fault descriptions that
// name the position of each offending value, and the record readers must see a member named twice (a library
// reader merges duplicate keys). So the reader records where every value stands and keeps every member.
//
// Positions: line counted from 1, column counted from 1 in bytes of the line (a multi-byte UTF-8 character counts
// as its bytes). A value's `pos` is its first character ('{', '[', '"', the sign or first digit, 't', 'f', 'n');
// its `end` is its last character ('}', ']', the closing quotation mark, the last digit or letter). A syntax fault
// is reported at the offending byte, or one past the last byte when the text ends too early (so an empty text is
// a fault at line 1 column 1). Line 0 means "no position" (values built by code, faults in an already parsed
// value).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace tavrin::json {

// ---------------------------------------------------------------------------------------------------------------
// Positions and errors

struct Position {
    std::uint32_t line = 0;    // from 1; 0 = no position
    std::uint32_t column = 0;  // from 1, in bytes
    bool known() const { return line > 0; }
    friend bool operator==(const Position&, const Position&) = default;
};

// A fault of the reader or of a record reader. `message` is the bare description ("expected `:`",
// "missing field `id`"); `pos` is where it was found, or line 0 when the value had no text behind it.
struct Error {
    std::string message;
    Position pos;

    // "message at line L column C" when the position is known, else just "message".
    std::string describe() const;

    friend bool operator==(const Error&, const Error&) = default;
};

// ---------------------------------------------------------------------------------------------------------------
// Values

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;  // members in insertion / document order; duplicates allowed

enum class Type : std::uint8_t { null, boolean, number, string, array, object };

// The class of a number. A non-negative integer that fits 64 bits is `u64`; a negative integer that fits a signed
// 64-bit is `i64`; everything else (a fraction, an exponent, an integer beyond both ranges, and "-0") is `f64`.
// Integers built by code follow the same rule: Value(5) and Value(std::int64_t{5}) are both u64.
enum class NumberClass : std::uint8_t { u64, i64, f64 };

class Value {
public:
    Value() = default;  // null
    Value(std::nullptr_t);
    Value(bool b);
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    Value(I n);
    Value(double f);
    Value(std::string s);
    Value(std::string_view s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);

    static Value array();
    static Value object();
    static Value from_u64(std::uint64_t n);
    static Value from_i64(std::int64_t n);  // non-negative gives the u64 class

    Type type() const;
    bool is_null() const { return data_.index() == 0; }
    bool is_bool() const { return data_.index() == 1; }
    bool is_number() const { return data_.index() >= 2 && data_.index() <= 4; }
    bool is_u64() const { return data_.index() == 2; }
    bool is_i64() const { return data_.index() == 3; }  // negative integers only
    bool is_f64() const { return data_.index() == 4; }
    bool is_string() const { return data_.index() == 5; }
    bool is_array() const { return data_.index() == 6; }
    bool is_object() const { return data_.index() == 7; }
    NumberClass number_class() const;  // precondition: is_number()

    // Accessors; each has the matching is_*() as precondition (a wrong kind is a programming error: std::get
    // throws std::bad_variant_access).
    bool as_bool() const;
    std::uint64_t as_u64() const;
    std::int64_t as_i64() const;
    double as_f64() const;
    double to_f64() const;  // any number class converted to double; precondition: is_number()
    const std::string& as_string() const;
    std::string& as_string();
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();

    // Builders. `set` and `push` turn a value of another kind (null included) into an empty object / array first.
    // set: replaces the value of the first member named `key`, or appends a member. Returns the stored value.
    Value& set(std::string_view key, Value v);
    // push: appends an element. Returns the stored value.
    Value& push(Value v);

    // First member named `key`, or nullptr (also when this is not an object).
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);

    // Element / member count of an array or object; 0 for every other kind.
    std::size_t size() const;

    // Where the value stood in the text it was read from (line 0 when built by code).
    Position pos() const { return pos_; }
    Position end() const { return end_; }
    void set_position(Position first, Position last) {
        pos_ = first;
        end_ = last;
    }

    // Structural equality: kind, number class and value, strings byte for byte, arrays element by element,
    // objects member by member in stored order. Positions are ignored. Floats compare with == (so 0.0 == -0.0).
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
    Position pos_;
    Position end_;
};

struct Member {
    std::string key;
    Value value;
    Position key_pos;  // the key's opening quotation mark; line 0 when built by code

    friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

// Defined here, where Member is complete: the variant's special members need it.
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
inline Value::Value(I n) {
    if constexpr (std::is_signed_v<I>) {
        if (n < 0) {
            data_ = static_cast<std::int64_t>(n);
            return;
        }
    }
    data_ = static_cast<std::uint64_t>(n);
}
inline Value::Value(double f) : data_(f) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}
inline Value::Value(Object o) : data_(std::move(o)) {}

inline Value Value::array() { return Value(Array{}); }
inline Value Value::object() { return Value(Object{}); }
inline Value Value::from_u64(std::uint64_t n) { return Value(n); }
inline Value Value::from_i64(std::int64_t n) { return Value(n); }

inline bool Value::as_bool() const { return std::get<1>(data_); }
inline std::uint64_t Value::as_u64() const { return std::get<2>(data_); }
inline std::int64_t Value::as_i64() const { return std::get<3>(data_); }
inline double Value::as_f64() const { return std::get<4>(data_); }
inline const std::string& Value::as_string() const { return std::get<5>(data_); }
inline std::string& Value::as_string() { return std::get<5>(data_); }
inline const Array& Value::as_array() const { return std::get<6>(data_); }
inline Array& Value::as_array() { return std::get<6>(data_); }
inline const Object& Value::as_object() const { return std::get<7>(data_); }
inline Object& Value::as_object() { return std::get<7>(data_); }

// Collapses members named twice, at every depth: the first occurrence keeps its place and takes the last
// occurrence's value (and that value's position). For reading a request, where a repeated name keeps its last
// value. Record readers that must report "duplicate field" run on the uncollapsed value instead.
void keep_last_duplicates(Value& v);

// Sorts the members of every object, at every depth, in ascending byte order of their keys (stable, so members
// named twice keep their relative order).
void sort_keys(Value& v);

// The first member of `object` whose key is one of `names` and occurred earlier in the object (document order),
// or nullptr. For record readers that check their known fields before decoding.
const Member* first_duplicate(const Value& object, std::initializer_list<std::string_view> names);

// ---------------------------------------------------------------------------------------------------------------
// Reading

// Nesting limit: 127 nested arrays/objects read; the 128th level is the fault "recursion limit exceeded".
inline constexpr int max_depth = 128;

// Parses exactly one JSON value (RFC 8259, UTF-8) from `text`. Space, tab, line feed and carriage return may
// surround it; anything else after it is "trailing characters". Strings must be valid UTF-8; \u escapes must pair
// surrogates. Members named twice are all kept, in document order. Every value carries its positions.
// Fault wording (all lower case, the position comes separately in Error::pos):
//   "EOF while parsing a value" / "a string" / "a list" / "an object", "expected value", "expected ident",
//   "expected `,` or `]`", "expected `,` or `}`", "expected `:`", "key must be a string", "trailing comma",
//   "invalid number", "number out of range", "invalid escape", "invalid unicode code point",
//   "lone leading surrogate in hex escape", "lone trailing surrogate in hex escape", "invalid UTF-8 in string",
//   "control character (\u0000-\u001F) found while parsing a string", "trailing characters",
//   "recursion limit exceeded".
Result<Value, Error> parse(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Writing
//
// Strings: \" \\ \b \f \n \r \t, every other character below 0x20 as \u00xx (lower-case hex), everything else
// (the solidus, 0x7F, non-ASCII) as itself. Integers in decimal. Floats in the shortest text that reads back as
// the same double, always with a fraction or an exponent (1.0, 0.25, 1e300, 1.5e-7): decimal notation when the
// decimal point falls within 16 digits left or 4 zeros right of the first digit, else d.ddde[-]x. A non-finite
// float cannot be written in JSON and is written as null; record writers must never hand one over.

// No white space; object members in ascending byte order of their keys at every depth (stable for duplicates).
std::string write_compact(const Value& v);
void append_compact(std::string& out, const Value& v);

// Two spaces of indentation per level; each member / element on its own line; "key": value; a nested container
// opens on its key's line and closes on its own line at the opener's indentation; [] and {} when empty; members
// in stored order (use sort_keys first where sorted order is wanted); no line break after the last character.
std::string write_pretty(const Value& v);
// Appends `v` as if it stood at nesting level `level` (its inner lines are indented by 2*(level+1) spaces).
void append_pretty(std::string& out, const Value& v, int level = 0);

// The length of append_pretty's text of `v` at `level`, counted without writing it: exact when it is
// at most `limit`, else some length past `limit`, where the count stopped. The pretty text may be far
// longer than the text a value was read from (each element on a line indented by its depth), so a
// writer bound to a size measures first.
std::size_t pretty_size(const Value& v, std::size_t limit, int level = 0);

// Pieces shared with hand-written writers.
void append_string(std::string& out, std::string_view s);  // with the quotation marks
void append_f64(std::string& out, double f);                // as above; non-finite -> null
std::string format_f64(double f);

// ---------------------------------------------------------------------------------------------------------------
// Decoding helpers for record readers
//
// They produce the exact fault texts records report:
//   "invalid type: {found}, expected {exp}", "invalid value: {found}, expected {exp}",
//   "invalid length {n}, expected {exp}", "unknown variant `{s}`, expected {exp}", "missing field `{f}`",
//   "duplicate field `{f}`".
// Found values are described by describe_found(). The same record reader serves text (with positions) and a value
// parsed earlier, e.g. from a request (no positions): the Decoder's flag decides whether errors carry positions.

// "null", "boolean `true`", "integer `5`", "integer `-1`", "floating point `1.5`" (integral floats as `2.0`),
// "string \"abc\"" (the string JSON-escaped in quotation marks), "sequence", "map".
std::string describe_found(const Value& v);

// "`a`" for one name, "`a` or `b`" for two, "one of `a`, `b`, `c`" for more; "there are no variants" for none.
std::string expected_one_of(std::initializer_list<std::string_view> names);

struct Decoder {
    bool positions = true;  // false: every error has line 0 (value not read from text here)

    // Error builders. invalid_type / invalid_value / unknown_variant use the value's first position;
    // invalid_length and missing_field the container's last character ("]" / "}"); duplicate_field the key.
    Error invalid_type(const Value& found, std::string_view expected) const;
    Error invalid_value(const Value& found, std::string_view expected) const;
    Error invalid_length(const Value& container, std::size_t length, std::string_view expected) const;
    Error unknown_variant(const Value& found, std::string_view expected) const;  // found: a string value
    Error missing_field(const Value& object, std::string_view field) const;
    Error duplicate_field(const Member& member) const;
    Error custom(const Value& at, std::string message) const;  // any other message at the value's position

    // Scalar readers. Integers: a number of the wrong class (a float for any integer type) or another JSON type
    // is "invalid type: {found}, expected {name}"; an integer of the right class out of range (e.g. -1 or 2^32 for
    // u32) is "invalid value: integer `{n}`, expected {name}". Names: "u32", "u64", "i64", "usize".
    Result<std::uint32_t, Error> read_u32(const Value& v) const;
    Result<std::uint64_t, Error> read_u64(const Value& v) const;
    Result<std::int64_t, Error> read_i64(const Value& v) const;
    Result<std::size_t, Error> read_usize(const Value& v) const;
    // Any number, integers converted; else "invalid type: {found}, expected f64".
    Result<double, Error> read_f64(const Value& v) const;
    // true / false; else "invalid type: {found}, expected a boolean".
    Result<bool, Error> read_bool(const Value& v) const;
    // A string (a view into `v`); else "invalid type: {found}, expected a string".
    Result<std::string_view, Error> read_string(const Value& v) const;

private:
    Position at(Position p) const { return positions ? p : Position{}; }
};

// Names of the integer types as they appear in the texts above.
inline constexpr std::string_view u32_name = "u32";
inline constexpr std::string_view u64_name = "u64";
inline constexpr std::string_view i64_name = "i64";
inline constexpr std::string_view usize_name = "usize";

}  // namespace tavrin::json
