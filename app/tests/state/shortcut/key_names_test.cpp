#include "state/shortcut/key_names.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/key_layouts.hpp"

namespace tavrin {
namespace {

using testing::no_layout;

// A German-like layout for the punctuation keys.
std::optional<std::string> german_layout(std::uint32_t vk) {
    switch (vk) {
        case 0xBA: return key_char_from_layout(0x00FC);              // ü
        case 0xDB: return key_char_from_layout(0x00DF);              // ß
        case 0xDD: return key_char_from_layout(0x8000'00B4);         // dead acute
        case 0xC0: return key_char_from_layout(0x00F6);              // ö
        default: return std::nullopt;
    }
}

TEST(ModifierNames, FixedOrder) {
    EXPECT_EQ(modifier_names(0), "");
    EXPECT_EQ(modifier_names(1), "Alt");
    EXPECT_EQ(modifier_names(2), "Ctrl");
    EXPECT_EQ(modifier_names(4), "Shift");
    EXPECT_EQ(modifier_names(8), "Win");
    EXPECT_EQ(modifier_names(9), "Win+Alt");
    EXPECT_EQ(modifier_names(7), "Ctrl+Alt+Shift");
    EXPECT_EQ(modifier_names(15), "Win+Ctrl+Alt+Shift");
    EXPECT_EQ(modifier_names(0x4000 | 16 | 2), "Ctrl");  // higher bits ignored
}

TEST(KeyName, Table) {
    struct Row {
        std::uint32_t vk;
        const char* name;
    };
    const Row rows[] = {
        {0x30, "0"},         {0x31, "1"},         {0x39, "9"},          {0x41, "A"},         {0x56, "V"},
        {0x5A, "Z"},         {0x70, "F1"},        {0x7B, "F12"},        {0x87, "F24"},       {0x08, "Backspace"},
        {0x09, "Tab"},       {0x0D, "Enter"},     {0x13, "Pause"},      {0x1B, "Esc"},       {0x20, "Space"},
        {0x21, "Page Up"},   {0x22, "Page Down"}, {0x23, "End"},        {0x24, "Home"},      {0x25, "Left"},
        {0x26, "Up"},        {0x27, "Right"},     {0x28, "Down"},       {0x2C, "PrtScn"},    {0x2D, "Insert"},
        {0x2E, "Delete"},    {0x6A, "Num *"},     {0x6B, "Num +"},      {0x6D, "Num -"},     {0x6E, "Num ."},
        {0x6F, "Num /"},     {0x60, "Num 0"},     {0x69, "Num 9"},      {0x6C, "Key 108"},   {0x5B, "Key 91"},
        {0xC1, "Key 193"},   {0x88, "Key 136"},   {0x2F, "Key 47"},     {0x10, "Key 16"},    {0xA0, "Key 160"},
        {0, "Key 0"},        {0xFFFFFFFF, "Key 4294967295"},
        // Punctuation without a layout answer: the fixed names.
        {0xBA, ";"},         {0xBB, "="},         {0xBC, ","},          {0xBD, "-"},         {0xBE, "."},
        {0xBF, "/"},         {0xC0, "`"},         {0xDB, "["},          {0xDC, "\\"},        {0xDD, "]"},
        {0xDE, "'"},         {0xDF, "Key 223"},   {0xE2, "Key 226"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.vk);
        EXPECT_EQ(key_name(r.vk, no_layout), r.name);
    }
}

TEST(KeyName, LayoutCharacterWinsForPunctuationOnly) {
    EXPECT_EQ(key_name(0xBA, german_layout), "\u00DC");
    EXPECT_EQ(key_name(0xDB, german_layout), "SS");
    EXPECT_EQ(key_name(0xDD, german_layout), "\u00B4");  // dead-key flag cleared
    EXPECT_EQ(key_name(0xC0, german_layout), "\u00D6");
    EXPECT_EQ(key_name(0xBB, german_layout), "=");      // no answer: fixed name
    EXPECT_EQ(key_name(0x41, german_layout), "A");      // letters never ask the layout
}

TEST(KeyCharFromLayout, CharactersAndRefusals) {
    struct Row {
        std::uint32_t mapped;
        std::optional<std::string> out;
    };
    const Row rows[] = {
        {0, std::nullopt},          {0x1F, std::nullopt},   {0x7F, std::nullopt},
        {0x80, std::nullopt},       {0x9F, std::nullopt},   {0xD800, std::nullopt},
        {0x110000, std::nullopt},   {0x8000'0000, std::nullopt},
        {';', ";"},                 {'a', "A"},             {0xA0, "\u00A0"},
        {0x8000'0000 | '^', "^"},   {0x00DF, "SS"},         {0x00E9, "\u00C9"},
        {0x0149, "\u02BCN"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mapped);
        EXPECT_EQ(key_char_from_layout(r.mapped), r.out);
    }
}

TEST(ShortcutText, ModifiersThenKey) {
    EXPECT_EQ(shortcut_text(0x56, 9, no_layout), "Win+Alt+V");
    EXPECT_EQ(shortcut_text(0x31, 7, no_layout), "Ctrl+Alt+Shift+1");
    EXPECT_EQ(shortcut_text(0x74, 0, no_layout), "F5");
    EXPECT_EQ(shortcut_text(0x2C, 0, no_layout), "PrtScn");
    EXPECT_EQ(shortcut_text(0xBE, 8, no_layout), "Win+.");
    EXPECT_EQ(shortcut_text(0xBA, 2, german_layout), "Ctrl+\u00DC");
}

TEST(VirtualKeyName, FixedPunctuation) {
    EXPECT_EQ(virtual_key_name(0xC0), "`");
    EXPECT_EQ(virtual_key_name(0xDC), "\\");
    EXPECT_EQ(virtual_key_name(0xDE), "'");
    EXPECT_EQ(virtual_key_name(0x41), "Key 65");
}

}  // namespace
}  // namespace tavrin
