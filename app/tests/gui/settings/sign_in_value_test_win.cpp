// Whether the Run value names this program: letter case and extra arguments don't matter, another
// copy or broken UTF-16 never counts.
#include <gtest/gtest.h>

#include "gui/settings/sign_in_value.hpp"

namespace tavrin::gui {
namespace {

TEST(SignInValue, NamesTheProgram) {
    const std::wstring program = L"C:\\Users\\Ann\\AppData\\Local\\Tavrin\\Tavrin Clipboard Manager.exe";
    const struct {
        std::wstring value;
        bool names;
    } cases[] = {
        {L"\"" + program + L"\" --background", true},
        {L"\"C:\\USERS\\ANN\\APPDATA\\LOCAL\\TAVRIN\\TAVRIN CLIPBOARD MANAGER.EXE\" --background --extra", true},
        {L"\"D:\\Other copy\\Tavrin Clipboard Manager.exe\" --background", false},
        {L"", false},
        {L"\"" + program + L"\" \xD800", false},  // an unpaired surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(sign_in_value_names(c.value, program), c.names);
    EXPECT_FALSE(sign_in_value_names(L"anything", L""));
}

}  // namespace
}  // namespace tavrin::gui
