#include "gui/list/list_model.hpp"

#include <algorithm>

#include "gui/list/search.hpp"
#include "gui/widgets/keys.hpp"
#include "gui/widgets/widget_text.hpp"
#include "state/engine_client/item_text.hpp"
#include "state/prefs/prefs.hpp"

namespace tavrin::gui {

ListPrefs list_prefs(const Prefs& prefs) { return ListPrefs{prefs.paste_after, prefs.quick_paste}; }

std::vector<const ClipItem*> visible_items(const ListState& state) { return filter_items(state.items, state.query); }

std::optional<std::size_t> select_visible(ListState& state, std::span<const ClipItem* const> visible) {
    if (visible.empty()) {
        state.selected.reset();
        return std::nullopt;
    }
    if (state.selected) {
        for (std::size_t i = 0; i < visible.size(); ++i) {
            if (visible[i]->id == *state.selected) return i;
        }
    }
    state.selected = visible.front()->id;
    return 0;
}

bool KeyFrame::has(int vk) const { return std::find(pressed.begin(), pressed.end(), vk) != pressed.end(); }

KeyOutcome list_keys(const KeyFrame& keys, std::span<const ClipItem* const> visible,
                     std::optional<std::size_t> selected, bool query_empty, bool paste_after) {
    KeyOutcome out;
    auto take = [&](int vk) { out.taken.push_back(vk); };
    auto choose = [&](std::size_t index, bool plain, bool paste) {
        out.action = list_action::Choose{visible[index]->id, plain, paste};
    };

    // Movement: each works from the selection at the frame's start; the later binding wins.
    if (!keys.ctrl && keys.has(kVkDown)) {
        take(kVkDown);
        if (selected) {
            out.select = std::min(*selected + 1, visible.size() - 1);
            out.scroll_to_selected = true;
        }
    }
    if (!keys.ctrl && keys.has(kVkUp)) {
        take(kVkUp);
        if (selected) {
            out.select = *selected == 0 ? 0 : *selected - 1;
            out.scroll_to_selected = true;
        }
    }
    if (keys.ctrl && keys.has(kVkHome)) {
        take(kVkHome);
        if (!visible.empty()) {
            out.select = 0;
            out.scroll_to_selected = true;
        }
    }
    if (keys.ctrl && keys.has(kVkEnd)) {
        take(kVkEnd);
        if (!visible.empty()) {
            out.select = visible.size() - 1;
            out.scroll_to_selected = true;
        }
    }

    // Only the first of these that was pressed counts; the others stay in the input.
    if (selected) {
        const bool enter = keys.has(kVkReturn);
        if (enter && !keys.ctrl && !keys.alt && !keys.shift) {
            take(kVkReturn);
            choose(*selected, false, paste_after);
        } else if (enter && !keys.ctrl && keys.alt) {
            take(kVkReturn);
            choose(*selected, true, true);
        } else if (enter && !keys.ctrl && keys.shift) {
            take(kVkReturn);
            choose(*selected, false, false);
        } else if (keys.ctrl && keys.has('P')) {
            take('P');
            out.action = list_action::Pin{visible[*selected]->id, !visible[*selected]->pinned};
        } else if (keys.ctrl && keys.has(kVkDelete)) {
            take(kVkDelete);
            out.action = list_action::Delete{visible[*selected]->id};
        }
    }

    if (keys.ctrl) {
        for (int n = 1; n <= 9; ++n) {
            if (!keys.has(kVk0 + n)) continue;
            take(kVk0 + n);
            if (static_cast<std::size_t>(n) <= visible.size()) choose(static_cast<std::size_t>(n - 1), false, paste_after);
        }
    }
    if (!keys.ctrl && keys.has(kVkEscape)) {
        take(kVkEscape);
        if (!query_empty) {
            out.clear_query = true;
        } else {
            out.action = list_action::Dismiss{};
        }
    }
    if (keys.ctrl && keys.has(kVkOemComma)) {
        take(kVkOemComma);
        out.action = list_action::OpenSettings{};
    }
    return out;
}

MenuKeyOutcome menu_keys(const KeyFrame& keys, int highlight, int count) {
    MenuKeyOutcome out;
    out.highlight = highlight;
    if (keys.has(kVkEscape)) {
        out.taken.push_back(kVkEscape);
        out.close = true;
        return out;
    }
    if (count > 0 && keys.has(kVkDown)) {
        out.taken.push_back(kVkDown);
        out.highlight = highlight < 0 ? 0 : (highlight + 1) % count;
    }
    if (count > 0 && keys.has(kVkUp)) {
        out.taken.push_back(kVkUp);
        out.highlight = highlight <= 0 ? count - 1 : highlight - 1;
    }
    if (keys.has(kVkReturn) || keys.has(kVkSpace)) {
        const int vk = keys.has(kVkReturn) ? kVkReturn : kVkSpace;
        out.taken.push_back(vk);
        out.pick = out.highlight >= 0 && out.highlight < count;
    }
    return out;
}

bool opens_menu(const KeyFrame& keys) {
    return keys.has(kVkApps) || (keys.shift && !keys.ctrl && !keys.alt && keys.has(kVkF10));
}

FooterText footer_text(const ListState& state, std::size_t visible_count) {
    if (state.paused || !state.problems.empty() || !state.standing.empty() || state.error) {
        std::string lines;
        const auto add = [&lines](std::string_view line) {
            if (!lines.empty()) lines += '\n';
            lines += line;
        };
        // A note of why the settings stand in says the pause with what happened: the line says it once.
        const bool pause_told = std::any_of(state.problems.begin(), state.problems.end(),
                                            [](const ListProblem& p) { return p.about_settings; });
        if (state.paused && !pause_told) add(kPausedLine);
        for (const ListProblem& problem : state.problems) add(problem.text);
        for (const std::string& line : state.standing) add(line);
        if (state.error) add(*state.error);
        return FooterText{std::move(lines), true};
    }
    if (!search_words(state.query).empty()) {
        return FooterText{std::to_string(visible_count) + " of " + std::to_string(state.items.size()), false};
    }
    return FooterText{count_label(state.items.size(), "item"), false};
}

std::string_view key_hint(bool paste_after) {
    return paste_after ? "Enter paste  \u00b7  Alt+Enter plain  \u00b7  Ctrl+P pin"
                       : "Enter copy  \u00b7  Ctrl+P pin  \u00b7  Ctrl+Del delete";
}

EmptyState empty_state(bool history_empty, bool paused) {
    if (history_empty && paused) return EmptyState{kGlyphPause, "Recording is paused", "Copies aren't recorded until you resume."};
    if (history_empty) return EmptyState{kGlyphPaste, "Nothing copied yet", "What you copy shows up here."};
    return EmptyState{kGlyphSearch, "No matches", "Try other words."};
}

std::vector<Heading> row_headings(std::span<const ClipItem* const> visible, std::string_view query) {
    std::vector<Heading> out(visible.size(), Heading::None);
    if (!search_words(query).empty()) return out;
    bool any_heading = false;
    bool pinned_heading = false;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (visible[i]->pinned && !any_heading) {
            out[i] = Heading::Pinned;
            any_heading = pinned_heading = true;
        } else if (!visible[i]->pinned && pinned_heading) {
            out[i] = Heading::Recent;
            pinned_heading = false;
        }
    }
    return out;
}

std::string badge_text(std::size_t row, bool quick_paste) {
    if (!quick_paste || row >= 9) return {};
    return std::to_string(row + 1);
}

std::vector<MenuEntry> item_menu_entries(const ClipItem& item, bool paste_after) {
    std::vector<MenuEntry> out;
    out.push_back({kGlyphPaste, paste_after ? "Paste" : "Copy", true, list_action::Choose{item.id, false, paste_after}});
    if (item.kind != "image") {
        out.push_back({kGlyphText, "Paste as Plain Text", item.rich, list_action::Choose{item.id, true, true}});
    }
    if (paste_after) out.push_back({kGlyphNone, "Copy Only", true, list_action::Choose{item.id, false, false}});
    if (item.pinned) {
        out.push_back({kGlyphUnpin, "Unpin", true, list_action::Pin{item.id, false}});
    } else {
        out.push_back({kGlyphPin, "Pin", true, list_action::Pin{item.id, true}});
    }
    out.push_back({kGlyphDelete, "Delete", true, list_action::Delete{item.id}});
    return out;
}

std::size_t menu_separator_after(const std::vector<MenuEntry>& entries) {
    std::size_t n = 0;
    while (n < entries.size() && std::holds_alternative<list_action::Choose>(entries[n].action)) ++n;
    return n;
}

std::optional<std::string> neighbour_of_selected(std::span<const ClipItem* const> visible,
                                                 std::optional<std::size_t> selected) {
    if (!selected) return std::nullopt;
    if (*selected + 1 < visible.size()) return visible[*selected + 1]->id;
    if (*selected > 0) return visible[*selected - 1]->id;
    return std::nullopt;
}

void perform_engine_action(ListState& state, const ListAction& action, const EngineClient* engine) {
    constexpr std::string_view kNoEngine = "The history isn't available";
    std::optional<std::string> failure;
    if (const auto* pin = std::get_if<list_action::Pin>(&action)) {
        if (!engine) {
            failure = std::string(kNoEngine);
        } else if (auto r = history_pin(*engine, pin->id, pin->pinned); !r) {
            failure = r.error();
        }
        if (engine) reload_items(state, *engine);
        state.scroll_to_selected = true;
    } else if (std::holds_alternative<list_action::ResumeRecording>(action)) {
        if (!engine) {
            failure = std::string(kNoEngine);
        } else if (auto r = settings_set(*engine, json::Value::object()); !r) {
            failure = r.error();
        }
        if (engine) reload_items(state, *engine);
    } else if (const auto* del = std::get_if<list_action::Delete>(&action)) {
        if (!engine) {
            failure = std::string(kNoEngine);
        } else if (auto r = history_delete(*engine, del->id); !r) {
            failure = r.error();
        }
        if (engine) reload_items(state, *engine);
        const bool selection_still_there =
            state.selected && std::any_of(state.items.begin(), state.items.end(),
                                          [&](const ClipItem& i) { return i.id == *state.selected; });
        if (!selection_still_there) state.selected = del->neighbour;
    } else {
        return;
    }
    // The reload clears the error line when it succeeds; the action's own failure must stay.
    if (failure) report_error(state, std::move(*failure));
}

void take_list_event(ListState& state, ListEvents& pending, const UiEvent& event) {
    if (std::holds_alternative<ui_event::HistoryChanged>(event)) {
        pending.reload = true;
    } else if (std::holds_alternative<ui_event::ListShown>(event)) {
        pending.reload = true;
        pending.opened = true;
    } else if (const auto* error = std::get_if<ui_event::Error>(&event)) {
        if (error->lasting.empty()) {
            report_error(state, error->text, error->about_settings);
        } else {
            report_problem(state, error->lasting, error->text);
        }
    } else if (const auto* resolved = std::get_if<ui_event::Resolved>(&event)) {
        end_problems(state, resolved->kind);
    }
}

void finish_list_events(ListState& state, const ListEvents& pending, const EngineClient& engine) {
    if (pending.reload) reload_items(state, engine);
    if (pending.opened) open_list(state);
}

void report_error(ListState& state, std::string text, bool about_settings) {
    const auto is_report = [](const ListProblem& p) { return p.lasting.empty(); };
    if (text.empty()) {
        std::erase_if(state.problems, is_report);
        return;
    }
    // The same failure again is one line, at the end, to be seen again.
    std::erase_if(state.problems, [&](const ListProblem& p) { return is_report(p) && p.text == text; });
    state.problems.push_back(ListProblem{std::move(text), {}, false, about_settings});
}

void report_problem(ListState& state, std::string_view kind, std::string text) {
    for (ListProblem& p : state.problems) {
        if (p.lasting == kind) {
            p.text = std::move(text);
            return;
        }
    }
    state.problems.push_back(ListProblem{std::move(text), std::string(kind), false});
}

void end_problems(ListState& state, std::string_view kind) {
    if (kind.empty()) return;
    std::erase_if(state.problems, [kind](const ListProblem& p) { return p.lasting == kind; });
}

void reload_items(ListState& state, const EngineClient& engine) {
    ++state.items_generation;
    auto list = history_list(engine);
    if (!list) {
        state.error = list.error();
        return;
    }
    state.items = std::move(list->items);
    state.error.reset();
    // Settings that can't be read leave the pause as it was.
    if (auto settings = engine_request(engine, "settings.get", json::Value::object())) {
        if (auto read = engine_settings_from_value(std::move(settings).value()))
            state.paused = read->stand_in && read->paused;
    }
    // A report goes once the user has had it on screen; what happened after that stays.
    std::erase_if(state.problems, [](const ListProblem& p) { return p.lasting.empty() && p.seen; });
}

void open_list(ListState& state) {
    state.query.clear();
    state.selected.reset();
    if (!state.items.empty()) state.selected = state.items.front().id;
    state.focus_search = true;
    state.scroll_to_selected = true;
    state.menu_item.reset();
    state.menu_highlight = -1;
}

}  // namespace tavrin::gui
