/*
 * Checks how system error codes become text: the system's message, then the code in a fixed " (os
 * error N)" suffix. The tests build their expected text from system_message() or the error code's
 * own message, because the wording differs between systems; the one literal message is checked
 * outside Windows. os_error_words() is tested as the way back, taking the code off again both at
 * the end of a text and inside a sentence.
 */
#include "base/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace tavrin {
namespace {

TEST(OsErrorText, SystemMessageThenCodeWithoutLineBreak) {
    for (int code : {2, 5, 13, 32}) {
        const std::string text = os_error_text(code);
        const std::string suffix = " (os error " + std::to_string(code) + ")";
        // Stops the test here if no message precedes the suffix; the subtractions below would
        // otherwise wrap around when the text is shorter than the suffix.
        ASSERT_GT(text.size(), suffix.size()) << text;
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
        EXPECT_EQ(text.substr(0, text.size() - suffix.size()), system_message(static_cast<std::uint32_t>(code)));
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text[0], ' ') << text;
    }
#ifndef _WIN32
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
#endif
}

TEST(OsErrorText, ErrorCodesOfTheStandardLibrary) {
    const std::error_code system(2, std::system_category());
    EXPECT_EQ(error_code_text(system), os_error_text(2));
    const std::error_code generic = std::make_error_code(std::errc::no_such_file_or_directory);
    // A generic code keeps its own category's message, which on Windows need not match the
    // system's wording for the same number.
    EXPECT_EQ(error_code_text(generic), generic.message() + " (os error " + std::to_string(ENOENT) + ")");
}

TEST(OsErrorWords, TheSystemsWordsWithoutTheCode) {
    // A code goes only if it is a whole number, with a minus sign allowed, so "5x" and an empty
    // number stay. It also stays where it is all the information there is, as after "Unknown
    // error" or with no words before it.
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"Access is denied. (os error 5)", "Access is denied."},
        {"Access denied. (os error 5)", "Access denied."},
        {"No such file or directory (os error 2)", "No such file or directory"},
        {"Unknown error (os error 12345)", "Unknown error (os error 12345)"},  // the code is all there is
        {"The parameter is incorrect. (os error -1)", "The parameter is incorrect."},
        {"No code here.", "No code here."},
        {"Odd (os error 5x)", "Odd (os error 5x)"},
        {"Odd (os error )", "Odd (os error )"},
        {" (os error 5)", " (os error 5)"},
        {"", ""},
        // Inside a sentence: every code goes, and the sentence stays.
        {"couldn’t rename C:\\a.exe (Access is denied. (os error 5))", "couldn’t rename C:\\a.exe (Access is denied.)"},
        {"The update couldn’t be unpacked: Access is denied. (os error 5).",
         "The update couldn’t be unpacked: Access is denied."},
        {"a (os error 5) and b (os error 32)", "a and b"},
        {"a (Unknown error (os error 12345)) and b (os error 32)", "a (Unknown error (os error 12345)) and b"},
        {"a (os error 5x) and b (os error 32)", "a (os error 5x) and b"},
    };
    for (const auto& c : cases) EXPECT_EQ(os_error_words(c.text), c.words) << c.text;
    EXPECT_EQ(os_error_words(os_error_text(5)), system_message(5));
}

TEST(HresultText, UnknownCodeIsTheUpperCaseHexAlone) {
    // The value has its top bit set and so is negative as an int32_t; the text must show its bits
    // as eight unsigned hex digits, without the parentheses that follow a message.
    EXPECT_EQ(hresult_text(static_cast<std::int32_t>(0xA7E5C0DEu)), "0xA7E5C0DE");
}

}  // namespace
}  // namespace tavrin
