// The demo history: a fixed set of items copied through the test pasteboard, used for pictures of
// the views and for a test start on an empty history.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "base/picture.hpp"
#include "state/engine_client/engine_client.hpp"

namespace tavrin {

struct DemoItem {
    std::string_view text;        // empty for the picture item
    bool picture = false;         // copied from demo.png in the data folder
    std::string_view extra_type;  // listed without data; empty: none
    std::string_view app;         // the source application's name
};

// In copy order; the first two are pinned, the first one first.
inline constexpr std::array<DemoItem, 7> kDemoItems{{
    {"221 Harbour Street, Glasgow", false, "", "Contacts"},
    {"Best regards,\nAnna Lind\nNorthwind Ltd.", false, "public.rtf", "Mail"},
    {"SELECT id, name FROM customers WHERE city = 'Lisbon' ORDER BY name", false, "", "TablePlus"},
    {"https://learn.example.com/docs/clipboard", false, "", "Microsoft Edge"},
    {"", true, "", "Photos"},
    {"git commit -m \"Fix the sign-in redirect\"", false, "", "Terminal"},
    {"Meeting moved to Thursday at 10:30. The agenda is in the shared folder.", false, "public.rtf", "Notes"},
}};

inline constexpr std::string_view kDemoPictureName = "demo.png";
inline constexpr std::uint32_t kDemoPictureWidth = 640;
inline constexpr std::uint32_t kDemoPictureHeight = 400;

// A landscape: sky gradient, a white sun and a green hill; opaque RGBA.
Picture draw_demo_picture();

// Pins the first listed item whose preview is exactly `text`; does nothing when none matches.
void pin_item_by_text(const EngineClient& client, std::string_view text);

// Copies the demo items onto the test pasteboard (each followed by a poll), pins the first two and
// writes demo.png into the data folder on the way. Every failure is ignored; the picture item is
// left out when demo.png can't be written.
void seed_demo_items(const EngineClient& client, const std::filesystem::path& data_dir);

}  // namespace tavrin
