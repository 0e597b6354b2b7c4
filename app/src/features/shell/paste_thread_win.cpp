// The "paste" thread: puts a history item on the clipboard and, when asked, pastes it into the
// window that was in front before.
#include <windows.h>

#include <chrono>

#include "base/start_thread.hpp"
#include "features/shell/paste_plan.hpp"
#include "features/shell/shell_state_win.hpp"
#include "features/shell/shell_texts.hpp"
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

void send_paste_keys() {
    const std::vector<std::uint16_t> held = held_modifier_keys();
    const std::vector<PasteKeyInput> keys = paste_key_inputs(held);
    std::vector<INPUT> inputs(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i].vk;
        inputs[i].ki.dwFlags = keys[i].key_up ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void paste_thread_main(PasteJob job) {
    auto copied = history_copy(job.core->engine, job.id, job.plain);
    if (!copied) {
        send_ui_event(*job.core, ui_event::Error{copied.error()});
        MessageBeep(MB_OK);
        return;
    }
    if (!job.paste || job.target == nullptr) return;
    if (IsWindow(job.target) == FALSE || belongs_to_this_process(job.target)) return;
    wait_for_modifiers_up();
    bring_to_front(job.target);
    Sleep(kPastePauseMs);
    // Ctrl+V goes to whatever has the focus: into any other window it would paste into the wrong
    // place, or act as a shortcut there.
    if (GetForegroundWindow() != job.target) {
        send_ui_event(*job.core, ui_event::Error{std::string(kPasteTargetNotInFront)});
        MessageBeep(MB_OK);
        return;
    }
    send_paste_keys();
}

}  // namespace

void start_paste(std::shared_ptr<Core> core, const std::string& id, bool plain, HWND target, bool paste) {
    PasteJob job{id, std::move(core), target, plain, paste};
    // No thread: the job is dropped.
    static_cast<void>(
        start_detached_thread("paste", [job = std::move(job)]() mutable { paste_thread_main(std::move(job)); }));
}

}  // namespace tavrin
