#include "platform/sys/program_path.hpp"

#include <algorithm>

namespace tavrin {

Result<std::wstring, std::uint32_t> read_growing_text(const GrowingRead& read) {
    std::uint32_t capacity = std::max<std::uint32_t>(read.first_units, 1);
    for (;;) {
        capacity = std::min(capacity, read.max_units);
        std::wstring buffer(capacity, L'\0');
        const std::uint32_t n = read.fill(buffer.data(), capacity);
        if (n == 0) {
            const std::uint32_t code = read.last_error ? read.last_error() : 0;
            return err(code != 0 ? code : read.unknown_code);
        }
        // A text that fills the whole buffer may have been cut: only a shorter one is complete.
        if (n < capacity) {
            buffer.resize(n);
            return buffer;
        }
        if (capacity >= read.max_units) return err(read.too_long_code);
        capacity = capacity > read.max_units / 2 ? read.max_units : capacity * 2;
    }
}

}  // namespace tavrin
