// The Preview's video player: the Media Foundation media engine decodes the recording and draws
// each frame into a Direct3D 11 texture; the player copies it through a CPU-readable texture into
// RGBA rows for the GUI. Errors the engine reports on its own threads wait in PlayerShared until
// the GUI thread takes them. GUI thread only, except player_event_notify.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <mfapi.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/handles_com_win.hpp"
#include "base/result.hpp"
#include "gui/player/media_engine_win.hpp"

namespace tavrin::gui::player {

struct PlayerShared {
    std::mutex lock;
    std::string error;  // under `lock`
    std::atomic<bool> failed{false};
};

struct Player {
    ComPtr<mf::IMFMediaEngine> engine;
    ComPtr<IMFDXGIDeviceManager> device_manager;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    std::shared_ptr<PlayerShared> shared;
    ComPtr<ID3D11Texture2D> frame_target;
    ComPtr<ID3D11Texture2D> frame_staging;  // present exactly when frame_target is
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::int64_t last_frame_time = -1;
    bool has_frame = false;

    Player() = default;
    Player(Player&&) = default;
    Player& operator=(Player&&) = default;
    ~Player();  // shuts the engine down first
};

// A frame copied this turn: RGBA rows of width x height.
struct VideoFrame {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// MFStartup once per process; Media Foundation is never shut down.
void media_foundation_startup_once();

// Paused, loading; or the sentence of the failing step.
Result<Player, std::string> create_player(const std::filesystem::path& path);

// The engine's new frame, when it presented one since the last call.
std::optional<VideoFrame> update_video_frame(Player& player);

// The error the engine reported since the last call, if any.
std::optional<std::string> take_player_error(Player& player);

void player_pause(mf::IMFMediaEngine* engine);
// Plays (from 0 when it has ended) or pauses.
void player_toggle(mf::IMFMediaEngine* engine);
bool player_playing(mf::IMFMediaEngine* engine);

// "Media Foundation error {}, 0x{:08X}"
std::string media_error_text(std::uint32_t code, std::uint32_t hresult);
std::string media_engine_unavailable_error(HRESULT hr);
std::string media_engine_start_error(HRESULT hr);
std::string media_source_error(HRESULT hr);

}  // namespace tavrin::gui::player
