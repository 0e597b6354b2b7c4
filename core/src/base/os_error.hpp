// Texts for operating-system errors, as shown inside the program's messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrin {

// The system's message for an error code without its trailing line break, then
// " (os error N)". On Windows the code is a Win32 error code (GetLastError); elsewhere errno.
std::string os_error_text(int code);

// The calling thread's last error (GetLastError / errno) as os_error_text.
int last_os_error_code();
std::string last_os_error_text();

// A failed Windows call: the system's message for the HRESULT, a blank and "(0xXXXXXXXX)"
// in upper-case hexadecimal; the "0xXXXXXXXX" alone when the system has no message.
std::string hresult_text(std::int32_t hr);

// What a user reads of an os_error_text, or of a sentence that holds one: the system's words alone
// ("Access is denied."), every " (os error N)" taken out. One after "Unknown error", or at the very
// start, stays: the code is then all there is to go by.
std::string os_error_words(std::string_view text);

// The same without the words' own full stop, to end a sentence of the program's with.
std::string os_error_phrase(std::string_view text);

// The system's message for a code without the line break, or empty when there is none.
std::string system_message(std::uint32_t code);

// Text for a std::error_code from the standard library: system-category codes are OS codes
// and read like os_error_text; others keep the library's message with the same suffix.
std::string error_code_text(const std::error_code& ec);

}  // namespace tavrin
