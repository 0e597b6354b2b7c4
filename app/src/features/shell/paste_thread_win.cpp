// Pastes: each puts a history item on the clipboard and, when asked, pastes it into the window
// that was in front before. They run one at a time, in the order asked, on Core's paste queue.
#include <windows.h>

#include <fmt/format.h>

#include <chrono>

#include "features/shell/paste_plan.hpp"
#include "features/shell/shell_internal_win.hpp"
#include "features/shell/shell_texts.hpp"
#include "platform/folders/folders.hpp"
#include "state/engine_client/engine_client.hpp"

namespace tavrin {

namespace {

struct PasteJob {
    std::string id;
    std::shared_ptr<Core> core;
    HWND target = nullptr;
    bool plain = false;
    bool paste = false;
};

using Clock = std::chrono::steady_clock;

std::vector<std::uint16_t> held_modifier_keys() {
    return held_modifier_keys_with([](std::uint16_t key) { return (GetAsyncKeyState(key) & 0x8000) != 0; });
}

bool belongs_to_this_process(HWND hwnd) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    return process == GetCurrentProcessId();
}

void wait_for_modifiers_up() {
    const auto start = Clock::now();
    while (!held_modifier_keys().empty() && Clock::now() - start < std::chrono::milliseconds(kPasteModifierWaitMs)) {
        Sleep(kPasteModifierPollMs);
    }
}

void bring_to_front(HWND target) {
    if (GetForegroundWindow() == target) return;
    if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
    SetForegroundWindow(target);
    const auto start = Clock::now();
    while (GetForegroundWindow() != target && Clock::now() - start < std::chrono::milliseconds(kPasteForegroundWaitMs)) {
        Sleep(kPasteForegroundPollMs);
    }
}

// The key state that a window's thread keeps as it takes keys out of its queue, read from here:
// the two threads share their input while this lives. Nothing when the sharing is refused (a
// program that runs as administrator, say).
class TargetKeyState {
public:
    explicit TargetKeyState(HWND target)
        : self_(GetCurrentThreadId()), target_(GetWindowThreadProcessId(target, nullptr)) {
        attached_ = target_ != 0 && target_ != self_ && AttachThreadInput(self_, target_, TRUE) != FALSE;
    }
    ~TargetKeyState() {
        if (attached_) AttachThreadInput(self_, target_, FALSE);
    }
    TargetKeyState(const TargetKeyState&) = delete;
    TargetKeyState& operator=(const TargetKeyState&) = delete;

    bool shared() const { return attached_; }
    SHORT key(int vk) const { return GetKeyState(vk); }

private:
    DWORD self_;
    DWORD target_;
    bool attached_ = false;
};

// Keys go into the target's queue and are handled when its thread gets to them, so the item must
// stay on the clipboard until then: the next paste would otherwise put its own there first. Once
// the target's thread has taken V's press (its toggle bit flips) and its release, it has handled
// the Ctrl+V before them.
void wait_until_keys_taken(const TargetKeyState& target, SHORT v_before) {
    if (target.shared()) {
        const auto start = Clock::now();
        for (;;) {
            const SHORT v = target.key(vk::kV);
            if ((v & 1) != (v_before & 1) && (v & 0x8000) == 0) break;
            if (Clock::now() - start >= std::chrono::milliseconds(kPasteTakenWaitMs)) break;
            Sleep(kPasteTakenPollMs);
        }
    }
    Sleep(kPasteSettleMs);
}

void send_paste_keys() { send_key_inputs(paste_key_inputs(held_modifier_keys())); }

// A target in menu mode takes Ctrl+V as a key of its menu bar, and the paste is lost. Alt's release
// alone puts a window there: after a quick tap of a shortcut with Alt, it may have reached the
// target just as the list took the keyboard (too late for the key that masks it), and a window
// that has lost the keyboard is left in that mode. Its menu is ended first, as Windows ends it when
// a window loses the keyboard.
void end_menu_mode(HWND target) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(target, nullptr);
    if (thread == 0 || GetGUIThreadInfo(thread, &info) == FALSE) return;
    if ((info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE)) == 0) return;
    const HWND owner = info.hwndMenuOwner != nullptr ? info.hwndMenuOwner : target;
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(owner, WM_CANCELMODE, 0, 0, SMTO_ABORTIFHUNG, kPasteMenuEndWaitMs, &answer);
}

// The item is on the clipboard but no Ctrl+V went out: the user is told so at once (the list is
// hidden by now, so a balloon), and the list's error line keeps it for the next opening.
void tell_not_pasted(const Core& core, std::string_view why) {
    log_line(kAppLog, fmt::format("couldn't paste: {}", why));
    send_ui_event(core, ui_event::Error{std::string(kNotPasted)});
    post_notice(core, kNotPastedTitle, kNotPastedText, notice_action::None{});
    MessageBeep(MB_OK);
}

void run_paste(const PasteJob& job) {
    auto copied = history_copy(job.core->engine, job.id, job.plain);
    if (!copied) {
        send_ui_event(*job.core, ui_event::Error{copied.error()});
        MessageBeep(MB_OK);
        return;
    }
    if (!job.paste) return;
    if (job.target == nullptr) return tell_not_pasted(*job.core, "no window to paste into");
    if (IsWindow(job.target) == FALSE) return tell_not_pasted(*job.core, "the window to paste into is gone");
    if (belongs_to_this_process(job.target)) return tell_not_pasted(*job.core, "the window to paste into is ours");
    wait_for_modifiers_up();
    bring_to_front(job.target);
    Sleep(kPastePauseMs);
    // Ctrl+V goes to whatever has the focus: into any other window it would paste into the wrong
    // place, or act as a shortcut there.
    if (GetForegroundWindow() != job.target) {
        return tell_not_pasted(*job.core, "the window to paste into didn't come to the front");
    }
    end_menu_mode(job.target);
    const TargetKeyState target_keys(job.target);
    const SHORT v_before = target_keys.key(vk::kV);
    send_paste_keys();
    wait_until_keys_taken(target_keys, v_before);
}

}  // namespace

void send_key_inputs(std::span<const PasteKeyInput> keys) {
    std::vector<INPUT> inputs(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i].vk;
        inputs[i].ki.dwFlags = keys[i].key_up ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void start_paste(std::shared_ptr<Core> core, const std::string& id, bool plain, HWND target, bool paste) {
    Core& queue_owner = *core;
    PasteJob job{id, std::move(core), target, plain, paste};
    // Without a worker thread the job is dropped.
    static_cast<void>(queue_owner.pastes.push([job = std::move(job)] { run_paste(job); }));
}

}  // namespace tavrin
