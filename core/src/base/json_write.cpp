// The JSON writers: compact with sorted keys (replies, events) and pretty in stored order (files), and
// the pretty text's length measured without writing it.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/json.hpp"

namespace tavrin::json {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The two-character escape of a character that needs one, or empty for one written \u00xx.
std::string_view short_escape(unsigned char c) {
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
    }
}

void append_integer(std::string& out, auto n) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

void append_scalar(std::string& out, const Value& v) {
    switch (v.type()) {
    case Type::null: out += "null"; break;
    case Type::boolean: out += v.as_bool() ? "true" : "false"; break;
    case Type::number:
        if (v.is_u64()) append_integer(out, v.as_u64());
        else if (v.is_i64()) append_integer(out, v.as_i64());
        else append_f64(out, v.as_f64());
        break;
    case Type::string: append_string(out, v.as_string()); break;
    default: break;
    }
}

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

}  // namespace

void append_string(std::string& out, std::string_view s) {
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!needs_escape(c)) continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        if (const std::string_view escape = short_escape(c); !escape.empty()) {
            out += escape;
        } else {
            out += "\\u00";
            out.push_back(hex_digits[c >> 4]);
            out.push_back(hex_digits[c & 0xF]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void append_f64(std::string& out, double f) {
    if (!std::isfinite(f)) {
        out += "null";  // JSON has no form for it; callers keep non-finite values away from the writers
        return;
    }
    // The shortest round-trip digits come from to_chars in scientific form ("d.ddde±xx"); the layout is ours.
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, f, std::chars_format::scientific);
    const char* p = sci;
    const char* const last = res.ptr;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    char digits[24];
    int length = 0;
    for (; p != last && *p != 'e'; ++p) {
        if (*p != '.') digits[length++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, exponent);
    // The value is digits * 10^k; kk is the position of the decimal point counted from the first digit.
    const int kk = exponent + 1;
    const int k = kk - length;
    if (k >= 0 && kk <= 16) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out.append(digits, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(digits + kk, static_cast<std::size_t>(length - kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else {
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<std::size_t>(length - 1));
        }
        out.push_back('e');
        append_integer(out, kk - 1);
    }
}

std::string format_f64(double f) {
    std::string s;
    append_f64(s, f);
    return s;
}

void append_compact(std::string& out, const Value& v) {
    if (v.is_array()) {
        out.push_back('[');
        bool first = true;
        for (const Value& e : v.as_array()) {
            if (!first) out.push_back(',');
            first = false;
            append_compact(out, e);
        }
        out.push_back(']');
    } else if (v.is_object()) {
        const Object& members = v.as_object();
        const auto by_key = [](const Member& a, const Member& b) { return a.key < b.key; };
        out.push_back('{');
        const auto member = [&out](const Member& m, bool first) {
            if (!first) out.push_back(',');
            append_string(out, m.key);
            out.push_back(':');
            append_compact(out, m.value);
        };
        if (std::is_sorted(members.begin(), members.end(), by_key)) {
            for (std::size_t i = 0; i < members.size(); ++i) member(members[i], i == 0);
        } else {
            std::vector<const Member*> order;
            order.reserve(members.size());
            for (const Member& m : members) order.push_back(&m);
            std::stable_sort(order.begin(), order.end(),
                             [&](const Member* a, const Member* b) { return by_key(*a, *b); });
            for (std::size_t i = 0; i < order.size(); ++i) member(*order[i], i == 0);
        }
        out.push_back('}');
    } else {
        append_scalar(out, v);
    }
}

std::string write_compact(const Value& v) {
    std::string out;
    append_compact(out, v);
    return out;
}

void append_pretty(std::string& out, const Value& v, int level) {
    if (v.is_array()) {
        const Array& elements = v.as_array();
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            indent(out, level + 1);
            append_pretty(out, elements[i], level + 1);
        }
        out.push_back('\n');
        indent(out, level);
        out.push_back(']');
    } else if (v.is_object()) {
        const Object& members = v.as_object();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out.push_back('{');
        for (std::size_t i = 0; i < members.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            indent(out, level + 1);
            append_string(out, members[i].key);
            out += ": ";
            append_pretty(out, members[i].value, level + 1);
        }
        out.push_back('\n');
        indent(out, level);
        out.push_back('}');
    } else {
        append_scalar(out, v);
    }
}

std::string write_pretty(const Value& v) {
    std::string out;
    append_pretty(out, v, 0);
    return out;
}

namespace {

// The length append_string gives `s`.
std::size_t string_size(std::string_view s) {
    std::size_t size = s.size() + 2;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (needs_escape(c)) size += short_escape(c).empty() ? 5 : 1;
    }
    return size;
}

// Adds the length append_pretty gives `v` at `level` to `size`, laid out as append_pretty lays it
// out, and stops once `size` is past `limit`.
void add_pretty_size(std::size_t& size, const Value& v, int level, std::size_t limit) {
    if (v.is_string()) {
        size += string_size(v.as_string());
        return;
    }
    if (!v.is_array() && !v.is_object()) {
        std::string scalar;  // a number or a word: a few bytes
        append_scalar(scalar, v);
        size += scalar.size();
        return;
    }
    if (v.size() == 0) {
        size += 2;  // [] or {}
        return;
    }
    // The opener; before each entry a line break (after a comma but for the first) and the entry's
    // indentation; the closer on a line of its own at the opener's indentation.
    const std::size_t inner = static_cast<std::size_t>(level + 1) * 2;
    size += v.size() * (2 + inner) + static_cast<std::size_t>(level) * 2 + 2;
    if (v.is_array()) {
        for (const Value& element : v.as_array()) {
            if (size > limit) return;
            add_pretty_size(size, element, level + 1, limit);
        }
    } else {
        for (const Member& member : v.as_object()) {
            if (size > limit) return;
            size += string_size(member.key) + 2;  // the key, a colon and a space
            add_pretty_size(size, member.value, level + 1, limit);
        }
    }
}

}  // namespace

std::size_t pretty_size(const Value& v, std::size_t limit, int level) {
    std::size_t size = 0;
    add_pretty_size(size, v, level, limit);
    return size;
}

}  // namespace tavrin::json
