// Fault texts for record readers and the scalar readers built on them.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json.hpp"

namespace tavrin::json {

std::string Error::describe() const {
    if (!pos.known()) return message;
    return fmt::format("{} at line {} column {}", message, pos.line, pos.column);
}

namespace {

// The string JSON-escaped without its quotation marks, so a found text cannot break a message over lines.
std::string escaped_inner(std::string_view s) {
    std::string quoted;
    append_string(quoted, s);
    return quoted.substr(1, quoted.size() - 2);
}

std::string describe_float(double f) {
    if (std::isnan(f)) return "floating point `NaN`";
    if (std::isinf(f)) return f > 0 ? "floating point `inf`" : "floating point `-inf`";
    return fmt::format("floating point `{}`", format_f64(f));
}

template <class T>
Result<T, Error> read_integer(const Decoder& d, const Value& v, std::string_view name) {
    if (v.is_u64()) {
        if (v.as_u64() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v.as_u64());
        return err(d.invalid_value(v, name));
    }
    if (v.is_i64()) {
        if constexpr (std::is_signed_v<T>) {
            if (v.as_i64() >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                return static_cast<T>(v.as_i64());
            }
        }
        return err(d.invalid_value(v, name));
    }
    return err(d.invalid_type(v, name));
}

}  // namespace

std::string describe_found(const Value& v) {
    switch (v.type()) {
    case Type::null: return "null";
    case Type::boolean: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Type::number:
        if (v.is_u64()) return fmt::format("integer `{}`", v.as_u64());
        if (v.is_i64()) return fmt::format("integer `{}`", v.as_i64());
        return describe_float(v.as_f64());
    case Type::string: {
        std::string s = "string ";
        append_string(s, v.as_string());
        return s;
    }
    case Type::array: return "sequence";
    case Type::object: return "map";
    }
    return "null";
}

std::string expected_one_of(std::initializer_list<std::string_view> names) {
    switch (names.size()) {
    case 0: return "there are no variants";
    case 1: return fmt::format("`{}`", *names.begin());
    case 2: return fmt::format("`{}` or `{}`", *names.begin(), *(names.begin() + 1));
    default: {
        std::string s = "one of ";
        bool first = true;
        for (std::string_view n : names) {
            if (!first) s += ", ";
            first = false;
            s += fmt::format("`{}`", n);
        }
        return s;
    }
    }
}

Error Decoder::invalid_type(const Value& found, std::string_view expected) const {
    return Error{fmt::format("invalid type: {}, expected {}", describe_found(found), expected), at(found.pos())};
}

Error Decoder::invalid_value(const Value& found, std::string_view expected) const {
    return Error{fmt::format("invalid value: {}, expected {}", describe_found(found), expected), at(found.pos())};
}

Error Decoder::invalid_length(const Value& container, std::size_t length, std::string_view expected) const {
    return Error{fmt::format("invalid length {}, expected {}", length, expected), at(container.end())};
}

Error Decoder::unknown_variant(const Value& found, std::string_view expected) const {
    if (!found.is_string()) return invalid_type(found, expected);
    return Error{fmt::format("unknown variant `{}`, expected {}", escaped_inner(found.as_string()), expected),
                 at(found.pos())};
}

Error Decoder::missing_field(const Value& object, std::string_view field) const {
    return Error{fmt::format("missing field `{}`", field), at(object.end())};
}

Error Decoder::duplicate_field(const Member& member) const {
    return Error{fmt::format("duplicate field `{}`", member.key), at(member.key_pos)};
}

Error Decoder::custom(const Value& where, std::string message) const {
    return Error{std::move(message), at(where.pos())};
}

Result<std::uint32_t, Error> Decoder::read_u32(const Value& v) const {
    return read_integer<std::uint32_t>(*this, v, u32_name);
}

Result<std::uint64_t, Error> Decoder::read_u64(const Value& v) const {
    return read_integer<std::uint64_t>(*this, v, u64_name);
}

Result<std::int64_t, Error> Decoder::read_i64(const Value& v) const {
    return read_integer<std::int64_t>(*this, v, i64_name);
}

Result<std::size_t, Error> Decoder::read_usize(const Value& v) const {
    return read_integer<std::size_t>(*this, v, usize_name);
}

Result<double, Error> Decoder::read_f64(const Value& v) const {
    if (v.is_number()) return v.to_f64();
    return err(invalid_type(v, "f64"));
}

Result<bool, Error> Decoder::read_bool(const Value& v) const {
    if (v.is_bool()) return v.as_bool();
    return err(invalid_type(v, "a boolean"));
}

Result<std::string_view, Error> Decoder::read_string(const Value& v) const {
    if (v.is_string()) return std::string_view(v.as_string());
    return err(invalid_type(v, "a string"));
}

}  // namespace tavrin::json
