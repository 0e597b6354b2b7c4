// The JSON reader: one pass over the text, recording each value's first and last position.
#include <charconv>
#include <limits>
#include <system_error>

#include "base/json.hpp"
#include "base/text.hpp"

namespace tavrin::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_plain_ascii(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether the valid number text [first, last) lies below 1 in magnitude: the decimal exponent of its first
// significant digit is negative. Used only to tell underflow from overflow, where the two are far apart.
bool is_tiny(const char* first, const char* last) {
    const char* p = first;
    if (*p == '-') ++p;
    std::int64_t lead = 0;  // decimal exponent of the first significant digit
    bool found = false;
    std::int64_t int_digits = 0;
    for (; p != last && is_digit(*p); ++p) {
        if (found || *p != '0') {
            found = true;
            ++int_digits;
        }
    }
    if (found) lead = int_digits - 1;
    if (p != last && *p == '.') {
        ++p;
        std::int64_t zeros = 0;
        for (; p != last && is_digit(*p); ++p) {
            if (!found && *p == '0') ++zeros;
            else if (!found) {
                found = true;
                lead = -(zeros + 1);
            }
        }
    }
    std::int64_t exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool minus = p != last && *p == '-';
        if (p != last && (*p == '+' || *p == '-')) ++p;
        for (; p != last; ++p) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
        }
        if (minus) exponent = -exponent;
    }
    return lead + exponent < 0;
}

class Reader {
public:
    explicit Reader(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()), line_start_(text.data()) {}

    Result<Value, Error> run() {
        Value v;
        if (!parse_value(v)) return err(std::move(error_));
        skip_ws();
        if (p_ != end_) return err(fault("trailing characters", p_));
        return v;
    }

private:
    const char* p_;
    const char* end_;
    const char* line_start_;
    std::uint32_t line_ = 1;
    int depth_ = 0;
    Error error_;

    Position pos_of(const char* q) const {
        const auto column = static_cast<std::size_t>(q - line_start_) + 1;
        constexpr std::size_t cap = std::numeric_limits<std::uint32_t>::max();
        return Position{line_, static_cast<std::uint32_t>(column < cap ? column : cap)};
    }

    Error fault(const char* message, const char* at) const { return Error{message, pos_of(at)}; }

    bool fail(const char* message, const char* at) {
        error_ = fault(message, at);
        return false;
    }

    void skip_ws() {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                if (line_ != std::numeric_limits<std::uint32_t>::max()) ++line_;
                line_start_ = p_;
            } else {
                break;
            }
        }
    }

    bool parse_value(Value& out) {
        skip_ws();
        if (p_ == end_) return fail("EOF while parsing a value", p_);
        switch (*p_) {
        case '{': return parse_object(out);
        case '[': return parse_array(out);
        case '"': {
            const char* first = p_;
            std::string s;
            if (!parse_string(s)) return false;
            out = Value(std::move(s));
            out.set_position(pos_of(first), pos_of(p_ - 1));
            return true;
        }
        case 't': return parse_literal(out, "true", Value(true));
        case 'f': return parse_literal(out, "false", Value(false));
        case 'n': return parse_literal(out, "null", Value());
        default:
            if (*p_ == '-' || is_digit(*p_)) return parse_number(out);
            return fail("expected value", p_);
        }
    }

    bool parse_literal(Value& out, std::string_view word, Value v) {
        const char* first = p_;
        for (char c : word) {
            if (p_ == end_) return fail("EOF while parsing a value", p_);
            if (*p_ != c) return fail("expected ident", p_);
            ++p_;
        }
        out = std::move(v);
        out.set_position(pos_of(first), pos_of(p_ - 1));
        return true;
    }

    bool enter(const char* opener) {
        if (++depth_ >= max_depth) return fail("recursion limit exceeded", opener);
        return true;
    }

    bool parse_array(Value& out) {
        // Taken now: the closing bracket may stand on a later line, and columns count from the current line.
        const Position start = pos_of(p_);
        if (!enter(p_)) return false;
        ++p_;
        Array elements;
        skip_ws();
        if (p_ == end_) return fail("EOF while parsing a list", p_);
        if (*p_ != ']') {
            for (;;) {
                elements.emplace_back();
                if (!parse_value(elements.back())) return false;
                skip_ws();
                if (p_ == end_) return fail("EOF while parsing a list", p_);
                if (*p_ == ']') break;
                if (*p_ != ',') return fail("expected `,` or `]`", p_);
                ++p_;
                skip_ws();
                if (p_ != end_ && *p_ == ']') return fail("trailing comma", p_);
            }
        }
        --depth_;
        out = Value(std::move(elements));
        out.set_position(start, pos_of(p_));
        ++p_;
        return true;
    }

    bool parse_object(Value& out) {
        const Position start = pos_of(p_);
        if (!enter(p_)) return false;
        ++p_;
        Object members;
        skip_ws();
        if (p_ == end_) return fail("EOF while parsing an object", p_);
        if (*p_ != '}') {
            for (;;) {
                if (*p_ != '"') return fail("key must be a string", p_);
                Member& m = members.emplace_back();
                m.key_pos = pos_of(p_);
                if (!parse_string(m.key)) return false;
                skip_ws();
                if (p_ == end_) return fail("EOF while parsing an object", p_);
                if (*p_ != ':') return fail("expected `:`", p_);
                ++p_;
                if (!parse_value(m.value)) return false;
                skip_ws();
                if (p_ == end_) return fail("EOF while parsing an object", p_);
                if (*p_ == '}') break;
                if (*p_ != ',') return fail("expected `,` or `}`", p_);
                ++p_;
                skip_ws();
                if (p_ == end_) return fail("EOF while parsing an object", p_);
                if (*p_ == '}') return fail("trailing comma", p_);
            }
        }
        --depth_;
        out = Value(std::move(members));
        out.set_position(start, pos_of(p_));
        ++p_;
        return true;
    }

    // p_ stands on the opening quotation mark; on success it stands after the closing one.
    bool parse_string(std::string& out) {
        ++p_;
        const char* run = p_;
        for (;;) {
            if (p_ == end_) return fail("EOF while parsing a string", p_);
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c == '\\') {
                out.append(run, p_);
                if (!parse_escape(out)) return false;
                run = p_;
            } else if (c < 0x20) {
                return fail("control character (\\u0000-\\u001F) found while parsing a string", p_);
            } else if (c < 0x80) {
                // Plain ASCII runs are the bulk of every text: skip them in a tight loop.
                ++p_;
                while (p_ != end_ && is_plain_ascii(static_cast<unsigned char>(*p_))) ++p_;
            } else {
                const std::size_t len =
                    utf8_sequence_length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
                if (len == 0) return fail("invalid UTF-8 in string", p_);
                p_ += len;
            }
        }
    }

    // p_ stands on the backslash.
    bool parse_escape(std::string& out) {
        ++p_;
        if (p_ == end_) return fail("EOF while parsing a string", p_);
        const char c = *p_++;
        switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return fail("invalid escape", p_ - 1);
        }
        std::uint32_t unit = 0;
        if (!parse_hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone trailing surrogate in hex escape", p_ - 1);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (p_ == end_ || (p_ + 1 == end_ && *p_ == '\\')) return fail("EOF while parsing a string", end_);
            if (p_[0] != '\\' || p_[1] != 'u') return fail("lone leading surrogate in hex escape", p_);
            p_ += 2;
            std::uint32_t low = 0;
            if (!parse_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", p_ - 1);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(unit));
        return true;
    }

    bool parse_hex4(std::uint32_t& unit) {
        for (int i = 0; i < 4; ++i) {
            if (p_ == end_) return fail("EOF while parsing a string", p_);
            const int h = hex_value(*p_);
            if (h < 0) return fail("invalid escape", p_);
            unit = unit * 16 + static_cast<std::uint32_t>(h);
            ++p_;
        }
        return true;
    }

    bool parse_number(Value& out) {
        const char* first = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return fail("EOF while parsing a value", p_);
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (*p_ == '0') {
            ++p_;
            if (p_ != end_ && is_digit(*p_)) return fail("invalid number", p_);
        } else if (is_digit(*p_)) {
            for (; p_ != end_ && is_digit(*p_); ++p_) {
                const auto d = static_cast<std::uint64_t>(*p_ - '0');
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
                magnitude = magnitude * 10 + d;
            }
        } else {
            return fail("invalid number", p_);
        }
        bool fractional = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digits(fractional)) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits(fractional)) return false;
        }
        if (!fractional && !overflow) {
            if (!negative) {
                out = Value(magnitude);
            } else if (magnitude == 0) {
                out = Value(-0.0);  // "-0" keeps its sign, which only a float can hold
            } else if (magnitude <= std::uint64_t{1} << 63) {
                out = Value(static_cast<std::int64_t>(~magnitude + 1));
            } else {
                overflow = true;
            }
        }
        if (fractional || overflow) {
            double d = 0;
            const auto [ptr, ec] = std::from_chars(first, p_, d);
            if (ptr != p_) return fail("invalid number", first);
            if (ec == std::errc::result_out_of_range) {
                // Too small for a double reads as zero; too large cannot be held at all.
                if (!is_tiny(first, p_)) return fail("number out of range", first);
                d = negative ? -0.0 : 0.0;
            }
            out = Value(d);
        }
        out.set_position(pos_of(first), pos_of(p_ - 1));
        return true;
    }

    // One or more decimal digits (the part after "." or after the exponent's "e" and sign).
    bool digits(bool& fractional) {
        if (p_ == end_) return fail("EOF while parsing a value", p_);
        if (!is_digit(*p_)) return fail("invalid number", p_);
        while (p_ != end_ && is_digit(*p_)) ++p_;
        fractional = true;
        return true;
    }
};

}  // namespace

Result<Value, Error> parse(std::string_view text) {
    return Reader(text).run();
}

}  // namespace tavrin::json
