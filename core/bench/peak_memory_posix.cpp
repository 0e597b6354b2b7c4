#include <fstream>
#include <string>

#include "peak_memory.hpp"

namespace tavrin::bench {

std::uint64_t peak_memory_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // in kB
    }
    return 0;
}

}  // namespace tavrin::bench
