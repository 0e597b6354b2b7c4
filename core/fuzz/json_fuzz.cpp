// Fuzz target for the JSON reader and writers.
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target. Built with TAVRIN_FUZZ_DRIVER (the gcc host build)
// it gets a small main of its own that replays the files and folders named on the command line and then runs a
// fixed number of deterministic mutations of them, so ctest exercises the same checks under ASan and UBSan.
//
// Checks: a fault names a place inside the text or just past its end; text that reads writes back in both forms,
// and those forms read back to the same value and write to the same text again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace {

using namespace tavrin::json;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "json fuzz check failed: %s\n", what);
        std::abort();
    }
}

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

#ifdef TAVRIN_FUZZ_DRIVER
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const std::string& s : inputs) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
    // Deterministic mutations: flip, insert, delete and splice bytes of the inputs.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    static constexpr char interesting[] = "{}[]\",:\\u0123456789-+.eE \n\ttrue false null \xC3\xA9\xED\xA0\x80\xF0";
    std::size_t runs = 0;
    for (int round = 0; round < 20000 && !inputs.empty(); ++round) {
        std::string s = inputs[next() % inputs.size()];
        for (std::uint64_t edits = 1 + next() % 4; edits > 0; --edits) {
            const std::size_t at = s.empty() ? 0 : next() % (s.size() + 1);
            const char c = interesting[next() % (sizeof interesting - 1)];
            switch (next() % 4) {
            case 0: if (at < s.size()) s[at] = c; break;
            case 1: s.insert(at, 1, c); break;
            case 2: if (at < s.size()) s.erase(at, 1 + next() % 3); break;
            default: {
                const std::string& other = inputs[next() % inputs.size()];
                if (!other.empty()) s.insert(at, other.substr(next() % other.size(), 1 + next() % 8));
            }
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        ++runs;
    }
    std::printf("%zu inputs, %zu mutations checked\n", inputs.size(), runs);
    return inputs.empty() ? 1 : 0;
}
#endif
