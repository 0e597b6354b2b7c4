/*
 * Asks Windows for a key's unshifted character, dead-key bit still set.
 */
#include <windows.h>

#include "state/shortcut/key_names.hpp"

namespace tavrin {

std::uint32_t layout_char_code(std::uint32_t vk) { return MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR); }

}  // namespace tavrin
