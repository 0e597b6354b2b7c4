// The Preview's frame (the player's steps, the page, its keys and the choice) and the file actions
// the App carries out for it.
#include <imgui.h>

#include "features/capture/file_drop.hpp"
#include "gui/preview/preview_actions_win.hpp"
#include "gui/preview/preview_files.hpp"
#include "gui/preview/preview_window_win.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/dialogs.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/known_folders.hpp"
#include "state/shared/core.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin::gui::preview {

namespace {

// The picture once per preview; its mipmaps keep a much reduced picture smooth.
void upload_preview_picture(PreviewState& s) {
    if (!s.picture) return;
    Picture picture = std::move(*s.picture);
    s.picture.reset();
    s.picture_texture = gui::GlTexture::from_rgba(picture.rgba, picture.width, picture.height);
    s.picture_texture.generate_mipmaps();
}

// A new frame replaces the texture's pixels in place when the size is the same.
void upload_video_frame(PreviewState& s, const player::VideoFrame& frame) {
    if (s.video_texture.replace_rgba(frame.rgba, frame.width, frame.height)) return;
    s.video_texture = gui::GlTexture::from_rgba(frame.rgba, frame.width, frame.height);
}

void set_status(PreviewState& s, std::string text, bool long_kind) {
    s.status = make_status(std::move(text), long_kind, Clock::now());
}

// The player is given up: the first frame shows again, with "Play in your video app".
void end_player(PreviewState& s, std::string error, const char* log_template_prefix) {
    log_line(kCaptureLog, std::string(log_template_prefix) + path_text(s.path) + ": " + error);
    s.player.reset();
    s.video_texture.reset();
    s.frame_wait_since.reset();
    s.resume_after_seek.reset();
    s.error = std::move(error);
}

void player_steps(PreviewState& s) {
    if (s.is_video && !s.player && !s.error) {
        auto made = player::create_player(s.path);
        if (!made) {
            end_player(s, std::move(made).error(), "the preview can't play ");
            return;
        }
        s.player.emplace(std::move(*made));
        s.frame_wait_since = Clock::now();
        s.was_playing = false;
    }
    if (!s.player) return;
    if (auto frame = player::update_video_frame(*s.player)) {
        upload_video_frame(s, *frame);
        s.frame_wait_since.reset();
    }
    if (auto error = player::take_player_error(*s.player)) {
        end_player(s, std::move(*error), "the preview stopped playing ");
        return;
    }
    const Clock::time_point now = Clock::now();
    const bool playing = player::player_playing(s.player->engine.get());
    if (playing && !s.was_playing) s.frame_wait_since = now;  // a frame is due soon after Play
    s.was_playing = playing;
    const FrameWait wait = frame_wait(s.frame_wait_since, playing, now);
    if (wait == FrameWait::GaveUp) {
        end_player(s, std::string(kNoFrameError), "the preview stopped playing ");
        set_status(s, std::string(kNoFrameStatus), true);
    } else if (wait == FrameWait::None) {
        s.frame_wait_since.reset();
    }
}

void apply_commands(PreviewState& s, const std::vector<PlayerCommand>& commands) {
    if (!s.player) return;
    player::mf::IMFMediaEngine* engine = s.player->engine.get();
    for (const PlayerCommand& c : commands) {
        switch (c.kind) {
            case PlayerCommand::Kind::Toggle: player::player_toggle(engine); break;
            case PlayerCommand::Kind::Pause: engine->Pause(); break;
            case PlayerCommand::Kind::Seek:
                engine->SetCurrentTime(c.seconds);
                // A paused video shows the new place once its frame comes: repaint until then.
                if (engine->IsPaused()) s.frame_wait_since = Clock::now();
                break;
            case PlayerCommand::Kind::PlayOn:
                if (engine->IsEnded()) engine->SetCurrentTime(0.0);
                engine->Play();
                break;
        }
    }
}

void pause_player(PreviewState& s) {
    if (s.player) player::player_pause(s.player->engine.get());
}

PageInput page_input(const PreviewState& s, const gui::Theme& theme) {
    PageInput in;
    in.theme = theme;
    in.is_video = s.is_video;
    in.width = s.width;
    in.height = s.height;
    in.picture = s.picture_texture ? s.picture_texture.imgui_id() : nullptr;
    in.video = s.video_texture ? s.video_texture.imgui_id() : nullptr;
    if (s.player && s.player->engine) {
        player::mf::IMFMediaEngine* e = s.player->engine.get();
        in.player = PlayerView{e->IsPaused() != FALSE, e->IsEnded() != FALSE, e->GetCurrentTime(), e->GetDuration()};
    }
    in.waiting_for_frame = s.frame_wait_since.has_value();
    in.now = Clock::now();
    return in;
}

}  // namespace

bool carry_out_preview_action(PreviewState& s, PreviewAction action, const Core& core, HWND owner) {
    const std::filesystem::path path = s.path;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::status(path, ec)) || ec) {
        set_status(s, gone_message(path), true);
        return false;
    }
    switch (action) {
        case PreviewAction::SaveAs: {
            const std::filesystem::path folder = save_as_start_folder(
                s.is_video, current_prefs(core), s.is_video ? recordings_folder() : screenshots_folder());
            pause_player(s);
            const std::string name = file_name_text(path);
            const auto chosen = run_save_dialog(owner, save_as_file_types(s.is_video, name), folder, name);
            if (!chosen) return false;
            auto saved = save_capture_as(path, *chosen);
            if (!saved) {
                set_status(s, std::move(saved).error(), true);
            } else {
                set_status(s, saved_as_message(*chosen), false);
            }
            return false;
        }
        case PreviewAction::Copy: {
            bool copied = false;
            if (s.is_video) {
                copied = copy_file_to_clipboard(core, path);
            } else {
                auto png = picture_file_as_png(path);
                if (!png) {
                    set_status(s, std::move(png).error(), true);
                    return false;
                }
                copied = copy_picture_to_clipboard(core, std::move(*png));
            }
            if (copied) {
                set_status(s, std::string(s.is_video ? kFileCopied : kPictureCopied), false);
            } else {
                set_status(s, std::string(kClipboardBusy), true);
            }
            return false;
        }
        case PreviewAction::ShowInFolder:
            AllowSetForegroundWindow(ASFW_ANY);
            show_in_explorer(path);
            return false;
        case PreviewAction::Open:
            pause_player(s);
            AllowSetForegroundWindow(ASFW_ANY);
            windows_shell_open_path(path);
            return false;
        case PreviewAction::Delete: {
            pause_player(s);
            DeleteSteps steps;
            steps.left_as_is = [&] { return not_deletable(path); };
            steps.confirm = [&](const std::string& instruction, const std::string& content) {
                s.confirming_delete = true;  // the Preview's keys wait while the question is open
                const bool confirmed = confirm_dialog(owner, "Delete", instruction, content, "Delete");
                s.confirming_delete = false;
                return confirmed;
            };
            steps.let_go = [&] {
                // The engine must not hold the file open.
                s.player.reset();
                s.video_texture.reset();
            };
            steps.recycle = [&] { return recycle_file(owner, path); };
            steps.delete_for_good = [&] { return delete_file_for_good(path); };
            const DeleteOutcome outcome = run_delete(steps, s.is_video, path);
            if (outcome.failure) set_status(s, *outcome.failure, true);
            return outcome.close;
        }
    }
    return false;
}

std::optional<PreviewChoice> draw_preview(PreviewState& s, const PreviewInput& input) {
    upload_preview_picture(s);
    player_steps(s);
    const PageOutput out = preview_content(page_input(s, input.theme), s.status, s.resume_after_seek);
    apply_commands(s, out.commands);
    if (out.repaint_after_ms >= 0) gui::ask_repaint_after(out.repaint_after_ms);

    if (s.confirming_delete) return std::nullopt;
    const KeyOutcome keys = resolve_preview_keys(out.action, read_preview_keys());
    if (keys.toggle && s.player) player::player_toggle(s.player->engine.get());
    PreviewChoice choice;
    choice.close = keys.close;
    if (input.core != nullptr) choice.action = keys.action;
    if (!choice.action && !choice.close) return std::nullopt;
    return choice;
}

void draw_embedded_preview(PreviewState& s, const gui::Theme& theme) {
    upload_preview_picture(s);
    preview_content(page_input(s, theme), s.status, s.resume_after_seek);
}

}  // namespace tavrin::gui::preview
