// The App's history rows on the real host and GL: after a scroll through many pictures only the
// rows in view hold textures, each of the size the row draws at the window's scale, and a hidden
// list holds none. The GL textures alive are counted, so nothing of the App's own books is trusted.
#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "base/atomic_file.hpp"
#include "gui/app/app.hpp"
#include "gui/host/host_win.hpp"
#include "gui/list/list_view.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/shared/view_requests.hpp"
#include "support/app_core.hpp"
#include "support/history_items.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui {
namespace {

struct LiveTexture {
    GLuint name = 0;
    GLint width = 0;
    GLint height = 0;
};

// Every texture alive in the current GL context: each name below a fresh one is asked.
std::vector<LiveTexture> live_gl_textures() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    std::vector<LiveTexture> out;
    for (GLuint name = 1; name < probe; ++name) {
        if (glIsTexture(name) == GL_FALSE) continue;
        LiveTexture t{name};
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
        out.push_back(t);
    }
    glDeleteTextures(1, &probe);
    return out;
}

class RowPictures : public ::testing::Test {
protected:
    static constexpr int kPictures = 40;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(engine_.start());
        auto made = Host::create(HostOptions{});
        ASSERT_TRUE(made) << made.error();
        host_ = std::move(*made);
        app_ = create_app(*host_, engine_.core, std::move(engine_.events), std::nullopt);
        host_->before_new_frame = [a = app_.get()](Surface& s) {
            if (s.id() == SurfaceId::Main) raw_input_hook(*a);
        };
        host_->main().draw = [this] {
            // Under the test's display the window may lose the focus to nobody: keep the list up.
            app_->list_had_focus = false;
            if (step_) step_(*app_);
            app_frame(*app_);
        };
    }
    void TearDown() override {
        app_.reset();
        host_.reset();
    }

    // Runs `frames` frames of the main window, `step` before each.
    void run_frames(int frames, std::function<void(App&)> step = {}) {
        step_ = std::move(step);
        const std::uint64_t until = host_->frames(SurfaceId::Main) + static_cast<std::uint64_t>(frames);
        host_->tick = [this, until] {
            app_tick(*app_);
            if (host_->frames(SurfaceId::Main) >= until) {
                PostQuitMessage(0);
            } else {
                host_->repaint_now(SurfaceId::Main);
            }
        };
        host_->run();
        step_ = nullptr;
    }

    // Shows the list of an empty history and returns the textures alive then (the fonts' and the
    // icon's); then copies the pictures, whose thumbnails are 480 x 360, and lists them.
    std::set<GLuint> show_list_then_pictures() {
        show_history_window(*engine_.core, 0);
        run_frames(3);
        std::set<GLuint> names;
        for (const LiveTexture& t : live_gl_textures()) names.insert(t.name);
        for (int i = 0; i < kPictures; ++i) {
            const auto file = files_.path() / ("p" + std::to_string(i) + ".png");
            EXPECT_TRUE(write_whole_file(file, testing::make_png(640, 480, static_cast<unsigned char>(i)),
                                         FlushMode::no_flush)
                            .ok());
            auto copied = fixture_copy_and_poll(engine_.core->engine, "Photos", {}, std::nullopt, file);
            EXPECT_TRUE(copied.ok()) << copied.error();
        }
        reload_items(app_->list, engine_.core->engine);
        EXPECT_EQ(app_->list.items.size(), static_cast<std::size_t>(kPictures));
        return names;
    }

    // The textures alive beyond `before` but for the fonts' (an atlas is built again when rows
    // bring new characters).
    std::vector<LiveTexture> added_since(const std::set<GLuint>& before) const {
        std::set<GLuint> fonts;
        for (SurfaceId id : {SurfaceId::Main, SurfaceId::Preview}) {
            const ImTextureID atlas = host_->surface(id).context()->IO.Fonts->TexID;
            fonts.insert(static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(atlas)));
        }
        std::vector<LiveTexture> out;
        for (const LiveTexture& t : live_gl_textures())
            if (before.count(t.name) == 0 && fonts.count(t.name) == 0) out.push_back(t);
        return out;
    }

    // A scroll through every row, two rows a frame, then the frames that make the last ones.
    // Returns the most row textures seen alive after a frame.
    std::size_t scroll_through(const std::set<GLuint>& before, GLint side) {
        std::size_t most = 0;
        for (int row = 0; row < kPictures; row += 2) {
            run_frames(1, [row](App& a) {
                a.list.selected = a.list.items[static_cast<std::size_t>(row)].id;
                a.list.scroll_to_selected = true;
            });
            const std::vector<LiveTexture> rows = added_since(before);
            most = std::max(most, rows.size());
            for (const LiveTexture& t : rows) {
                EXPECT_LE(t.width, side) << "texture " << t.name << " at row " << row;
                EXPECT_LE(t.height, side) << "texture " << t.name << " at row " << row;
            }
        }
        run_frames(4);
        return most;
    }

    void hide_list() {
        hide_main_window(*engine_.core);
        host_->tick = [this] {
            app_tick(*app_);
            if (!IsWindowVisible(host_->main().hwnd())) PostQuitMessage(0);
        };
        host_->run();
    }

    testing::EngineCore engine_{"row-pictures"};
    testing::ScratchDir files_{"row-pictures-files"};
    std::unique_ptr<Host> host_;
    std::unique_ptr<App> app_;
    std::function<void(App&)> step_;
};

TEST_F(RowPictures, OnlyRowsInViewHoldTexturesOfTheirDrawnSizeAndAHiddenListNone) {
    host_->main().set_fixed_scale(1.0);
    const std::set<GLuint> before = show_list_then_pictures();
    const std::size_t most = scroll_through(before, 36);
    EXPECT_GT(most, 3u);
    EXPECT_LE(most, 16u) << "the textures followed the history, not the rows in view";
    const std::vector<LiveTexture> at_end = added_since(before);
    EXPECT_GT(at_end.size(), 3u);
    EXPECT_LE(at_end.size(), 16u);
    // The 4:3 pictures are drawn 36 x 27 points: so are their textures.
    EXPECT_TRUE(std::any_of(at_end.begin(), at_end.end(), [](const LiveTexture& t) { return t.width == 36 && t.height == 27; }));
    hide_list();
    EXPECT_TRUE(added_since(before).empty()) << "the hidden list kept " << added_since(before).size() << " textures";
}

TEST_F(RowPictures, AtTwiceTheScaleTexturesHaveTwiceTheSide) {
    host_->main().set_fixed_scale(2.0);
    host_->main().fonts_dirty = true;
    const std::set<GLuint> before = show_list_then_pictures();
    const std::size_t most = scroll_through(before, 72);
    EXPECT_LE(most, 16u);
    const std::vector<LiveTexture> at_end = added_since(before);
    EXPECT_TRUE(std::any_of(at_end.begin(), at_end.end(), [](const LiveTexture& t) { return t.width == 72 && t.height == 54; }));
    hide_list();
    EXPECT_TRUE(added_since(before).empty());
}

}  // namespace
}  // namespace tavrin::gui
