// Fuzz target for the JSON reader and writers.
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target; with gcc it is linked with fuzz_driver.cpp, which
// replays the seeds and mutates them, so ctest exercises the same checks under ASan and UBSan.
//
// Checks: a fault names a place inside the text or just past its end; text that reads writes back in both forms,
// and those forms read back to the same value and write to the same text again.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "fuzz_driver.hpp"

namespace {

using namespace tavrin::json;

using tavrin::fuzz::check;

// Byte offset that a reported position stands for, or SIZE_MAX when the line does not exist.
std::size_t offset_of(std::string_view text, Position pos) {
    std::size_t line_start = 0;
    for (std::uint32_t line = 1; line < pos.line; ++line) {
        const std::size_t nl = text.find('\n', line_start);
        if (nl == std::string_view::npos) return SIZE_MAX;
        line_start = nl + 1;
    }
    return line_start + pos.column - 1;
}

void exercise_decoders(const Value& v) {
    const Decoder with{.positions = true};
    const Decoder without{.positions = false};
    check(!describe_found(v).empty(), "description");
    auto r = with.read_u32(v);
    if (!r) check(r.error().pos == v.pos(), "decoder position");
    auto s = without.read_string(v);
    if (!s) check(!s.error().pos.known(), "decoder without positions");
    if (v.is_object()) {
        (void)with.missing_field(v, "x").describe();
        for (const Member& m : v.as_object()) {
            (void)with.read_i64(m.value);
            (void)with.read_bool(m.value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = parse(text);
    if (!r.ok()) {
        const Error& e = r.error();
        check(!e.message.empty(), "fault without a message");
        check(e.pos.line >= 1 && e.pos.column >= 1, "fault without a position");
        check(offset_of(text, e.pos) <= size, "fault position beyond the text");
        return 0;
    }
    Value v = std::move(r).value();
    check(v.pos().known() && v.end().known(), "value without a position");
    check(offset_of(text, v.end()) < size, "value end beyond the text");

    const std::string compact = write_compact(v);
    auto c = parse(compact);
    check(c.ok(), "compact text does not read back");
    Value sorted = v;
    sort_keys(sorted);
    check(c.value() == sorted, "compact text reads back as another value");
    check(write_compact(c.value()) == compact, "compact text not stable");

    const std::string pretty = write_pretty(v);
    auto p = parse(pretty);
    check(p.ok(), "pretty text does not read back");
    check(p.value() == v, "pretty text reads back as another value");
    check(write_pretty(p.value()) == pretty, "pretty text not stable");

    exercise_decoders(v);
    keep_last_duplicates(v);
    check(parse(write_compact(v)).ok(), "collapsed value does not write");
    return 0;
}

std::string_view tavrin::fuzz::mutation_bytes() {
    static constexpr char bytes[] = "{}[]\",:\\u0123456789-+.eE \n\ttrue false null \xC3\xA9\xED\xA0\x80\xF0";
    return {bytes, sizeof bytes - 1};
}
