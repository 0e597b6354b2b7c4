// Replays the files and folders named on the command line through the target, then a fixed number
// of deterministic mutations of them, so ctest runs the target's checks under ASan and UBSan.
#include "fuzz_driver.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
    const std::string_view interesting = tavrin::fuzz::mutation_bytes();
    std::size_t runs = 0;
    for (int round = 0; round < 20000 && !inputs.empty() && !interesting.empty(); ++round) {
        std::string s = inputs[next() % inputs.size()];
        for (std::uint64_t edits = 1 + next() % 4; edits > 0; --edits) {
            const std::size_t at = s.empty() ? 0 : next() % (s.size() + 1);
            const char c = interesting[next() % interesting.size()];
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
