// Fuzz target for reading pinned.json and history.json, the whole file and what a damaged one still
// holds (items_before_damage).
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target; with gcc it is linked with fuzz_driver.cpp, which
// replays the seeds and mutates them, so ctest exercises the same checks under ASan and UBSan.
//
// Checks: a file the reader takes gives the same items either way, and cut short anywhere gives
// exactly its items that end before the cut; any text cut short gives a first part of what the
// whole text gives; what comes back writes and reads back as the same items.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "fuzz_driver.hpp"
#include "history/files.hpp"

namespace {

using namespace tavrin;

using tavrin::fuzz::check;

bool starts_with(const std::vector<Item>& whole, const std::vector<Item>& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Byte offset one past the character a position names.
std::size_t offset_after(std::string_view text, json::Position pos) {
    std::size_t line_start = 0;
    for (std::uint32_t line = 1; line < pos.line; ++line) line_start = text.find('\n', line_start) + 1;
    return line_start + pos.column;
}

// A file the reader takes: every cut keeps the items that end before it, and no other.
void check_cuts_of_a_whole_file(std::string_view text, const std::vector<Item>& items) {
    auto value = json::parse(text);
    check(value.ok(), "a file read whole is not JSON");
    const json::Value& list = value->is_array() ? value->as_array()[1] : *value->find("items");
    std::vector<std::size_t> ends;
    for (const json::Value& item : list.as_array()) ends.push_back(offset_after(text, item.end()));
    check(ends.size() == items.size(), "items and their places differ");
    // Both sides of the ends of a few items (all of them would cost the square of a long file).
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < ends.size(); i += 1 + ends.size() / 8) {
        cuts.push_back(ends[i]);
        cuts.push_back(ends[i] - 1);
    }
    for (std::size_t step = 0; step <= 16; ++step) cuts.push_back(text.size() * step / 16);
    for (std::size_t cut : cuts) {
        const std::size_t whole = static_cast<std::size_t>(std::count_if(ends.begin(), ends.end(),
                                                                         [&](std::size_t end) { return end <= cut; }));
        const std::vector<Item> got = items_before_damage(text.substr(0, cut));
        check(got.size() == whole, "a cut gives another number of items than end before it");
        check(starts_with(items, got), "a cut gives other items than the file's first ones");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<Item> salvaged = items_before_damage(text);

    auto file = parse_item_file_text(text);
    if (file) {
        check(salvaged == file->items, "a file read whole gives other items from the damaged path");
        check_cuts_of_a_whole_file(text, file->items);
    } else {
        check(!file.error().empty(), "damage without a description");
    }

    // Less text never gives more: what a cut gives is a first part of what the whole text gives.
    for (std::size_t cut : {size / 3, size / 2, size - std::min<std::size_t>(size, 1)})
        check(starts_with(salvaged, items_before_damage(text.substr(0, cut))), "a cut gives items the text doesn't");

    // What comes back is saved as any item is, and read back the same.
    auto again = parse_item_file_text(item_file_text(PinnedFile{1, salvaged}));
    check(again.ok(), "items that came back don't write a file that reads");
    check(again->items == salvaged, "items that came back read back as others");
    return 0;
}

std::string_view tavrin::fuzz::mutation_bytes() {
    static constexpr char bytes[] =
        "{}[]\",:\\ \n\t0123456789-null true false \"id\" \"kind\" \"text\" \"image\" \"copied\" \"items\" "
        "\"version\" \"rtf_base64\" \"pinned\" \xC3\xA9\xFF";
    return {bytes, sizeof bytes - 1};
}
