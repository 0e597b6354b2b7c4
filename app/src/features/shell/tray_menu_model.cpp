/*
 * Builds the notification-area menu as plain data and translates a chosen command id back into an
 * action. The builder appends entries in display order and records the id of each history item
 * beside its entry, so the position in that list links the two. The translation therefore has to
 * get the same menu that was shown, along with the input it was built from. Labels stay raw in the
 * entries and are escaped separately when the popup menu is filled.
 */
#include "features/shell/tray_menu_model.hpp"

#include <fmt/format.h>

#include "state/engine_client/item_text.hpp"
#include "state/shortcut/shortcut_conflicts.hpp"

namespace tavrin {

namespace {

constexpr std::uint32_t cmd(TrayCommand c) { return static_cast<std::uint32_t>(c); }

// The action's shortcut as the menu shows it: only one that works.
std::string accelerator_of(const Prefs& prefs, std::span<const Shortcut> refused, ShortcutAction action,
                           KeyCharLookup lookup) {
    const std::optional<Shortcut> s = working_shortcut(conflict_entries(prefs), refused, action);
    return s ? shortcut_text(s->vk, s->mods, lookup) : std::string();
}

struct MenuBuilder {
    TrayMenu menu;
    const Prefs& prefs;
    std::span<const Shortcut> refused;
    KeyCharLookup lookup;

    void separator() { menu.entries.push_back(TrayMenuEntry{.separator = true}); }
    void command(TrayCommand c, std::string text, std::string accel = {}, bool grayed = false) {
        menu.entries.push_back(TrayMenuEntry{.id = cmd(c), .text = std::move(text), .accelerator = std::move(accel),
                                             .grayed = grayed});
    }
    void header(std::string text) { menu.entries.push_back(TrayMenuEntry{.text = std::move(text), .grayed = true}); }
    // Pinned and recent items share one numbering, because the place is counted from the ids
    // already stored. The first item has n = 1, command id kTrayHistoryBase + 0, item_ids[0] and
    // quick-paste shortcut 1. The id and its entry must be pushed together, or later commands
    // would pick the wrong item.
    void history_item(const ClipItem& item) {
        const std::size_t n = menu.item_ids.size() + 1;  // the entry's place among history entries
        menu.item_ids.push_back(item.id);
        menu.entries.push_back(TrayMenuEntry{.id = kTrayHistoryBase + static_cast<std::uint32_t>(n - 1),
                                             .text = menu_title(item),
                                             .accelerator = quick_paste_accelerator(prefs, n, refused, lookup)});
    }
};

}  // namespace

std::string quick_paste_accelerator(const Prefs& prefs, std::size_t n, std::span<const Shortcut> refused,
                                    KeyCharLookup lookup) {
    // The range is checked before n is narrowed to 8 bits below; without that, 257 would become 1
    // and show the first item's shortcut.
    if (n < 1 || n > 9) return {};
    return accelerator_of(prefs, refused, ShortcutAction::quick(static_cast<std::uint8_t>(n)), lookup);
}

TrayMenu build_tray_menu(const TrayMenuInput& input, KeyCharLookup lookup) {
    const Prefs& prefs = *input.prefs;
    MenuBuilder b{{}, prefs, input.refused, lookup};

    // These point into input.history and are used only while the menu is being built. The menu
    // itself keeps copies of ids and texts.
    std::vector<const ClipItem*> pinned;
    std::vector<const ClipItem*> recent;
    bool any_unpinned = false;
    for (const ClipItem& item : input.history) {
        if (item.pinned) {
            pinned.push_back(&item);
        } else {
            any_unpinned = true;
            // Pinned items are all listed, while unpinned ones stop at kTrayRecentItems; the first
            // ones in list order win.
            if (recent.size() < kTrayRecentItems) recent.push_back(&item);
        }
    }

    b.command(TrayCommand::ShowHistory, "Show History",
              accelerator_of(prefs, input.refused, ShortcutAction::show_history(), lookup));
    // Marks the entry pushed last, so it has to stay directly after the Show History command.
    b.menu.entries.back().is_default = true;
    if (!pinned.empty()) {
        b.separator();
        b.header("Pinned");
        for (const ClipItem* item : pinned) b.history_item(*item);
    }
    b.separator();
    b.header("Recent");
    if (recent.empty()) b.header("Nothing copied yet");
    for (const ClipItem* item : recent) b.history_item(*item);

    b.separator();
    b.command(TrayCommand::TakeScreenshot, "Take Screenshot",
              accelerator_of(prefs, input.refused, ShortcutAction::screenshot(), lookup), input.recording);
    b.command(TrayCommand::RecordScreen, input.recording ? "Stop Recording" : "Record Screen",
              accelerator_of(prefs, input.refused, ShortcutAction::record(), lookup));
    b.separator();
    // Grayed when the history is empty or holds only pinned items.
    b.command(TrayCommand::ClearHistory, "Clear History\u2026", {}, !any_unpinned);
    b.separator();
    b.command(TrayCommand::Settings, "Settings\u2026");
    b.command(TrayCommand::CheckForUpdates, input.update_ready ? "Restart to Update\u2026" : "Check for Updates\u2026");
    b.command(TrayCommand::Quit, "Quit");
    // A member of a local object is not moved implicitly on return; without the move the whole
    // menu would be copied.
    return std::move(b.menu);
}

TrayAction tray_command_action(std::uint32_t command, const TrayMenu& menu, const TrayMenuInput& input) {
    switch (command) {
        case cmd(TrayCommand::ShowHistory): return {TrayActionKind::ToggleHistory};
        case cmd(TrayCommand::TakeScreenshot): return {TrayActionKind::TakeScreenshot};
        case cmd(TrayCommand::RecordScreen): return {TrayActionKind::ToggleRecording};
        case cmd(TrayCommand::ClearHistory): return {TrayActionKind::ClearHistory};
        case cmd(TrayCommand::Settings): return {TrayActionKind::OpenSettings};
        case cmd(TrayCommand::CheckForUpdates):
            return {input.update_ready ? TrayActionKind::InstallUpdate : TrayActionKind::CheckForUpdates};
        case cmd(TrayCommand::Quit): return {TrayActionKind::Quit};
        default: break;
    }
    // Guards the unsigned subtraction below, which would wrap for a smaller id. Ids that matched
    // no case end here as Nothing.
    if (command < kTrayHistoryBase) return {};
    const std::size_t index = command - kTrayHistoryBase;
    // An id past the listed items also means Nothing. With three items, kTrayHistoryBase + 2 is
    // the last valid id.
    if (index >= menu.item_ids.size()) return {};
    return {TrayActionKind::PasteItem, menu.item_ids[index], input.prefs->paste_after};
}

std::u16string menu_label(std::string_view text, std::string_view accelerator) {
    std::string label;
    label.reserve(text.size() + accelerator.size() + 2);
    for (char c : text) {
        // A menu label treats a single "&" as the mark of an access key, so "R&D" becomes "R&&D"
        // to show as typed. Going byte by byte is fine in UTF-8, where "&" never occurs inside a
        // longer character.
        if (c == '&') label += '&';
        label += c;
    }
    if (!accelerator.empty()) label = fmt::format("{}\t{}", label, accelerator);
    return utf8_to_utf16(label);
}

}  // namespace tavrin
