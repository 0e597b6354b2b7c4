// Output of the console modes: the program has no console of its own.
#pragma once

#include <string_view>

namespace tavrin {

// Attaches to the parent's console once and writes UTF-8 text to standard output. Output reaches a
// pipe or file when standard output is redirected, and is lost quietly when there is nowhere to go.
void console_write(std::string_view utf8);

}  // namespace tavrin
