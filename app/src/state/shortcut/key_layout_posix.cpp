#include "state/shortcut/key_names.hpp"

namespace tavrin {

// No keyboard layout to ask: punctuation keys fall back to their fixed names.
std::uint32_t layout_char_code(std::uint32_t) { return 0; }

}  // namespace tavrin
