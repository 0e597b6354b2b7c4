// Every character drawn: the list, the Settings page, the Software Update page and the Preview's
// status line, holding Polish, Cyrillic, Japanese, Korean and emoji texts, drawn headless over the
// real font atlas as the host draws a frame (drawn again while its texts want glyphs). No vertex
// may use a face's fallback glyph (the mark of a missing character). The fonts are those of a
// system without Windows fonts: DejaVu as the text font, the build's test icon font, and Debian's
// CJK and emoji fonts in the fonts folder, found as fall-backs.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>  // ImFontBuilderIO

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "base/file_read.hpp"
#include "base/text.hpp"
#include "gui/list/list_view.hpp"
#include "gui/preview/preview_page.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/theme/font_atlas.hpp"
#include "gui/theme/glyph_sink.hpp"
#include "gui/theme/styles.hpp"
#include "gui/update/update_page.hpp"
#include "gui/widgets/keys.hpp"
#include "state/shared/core.hpp"
#include "support/app_core.hpp"

namespace tavrin::gui {
namespace {

namespace fs = std::filesystem;

const fs::path kSystemFonts = "C:\\Windows\\Fonts";

// What the test's fonts folder holds, by file name, and where Debian keeps each file.
const std::map<std::string, std::string> kFolder = {
    {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"SegoeIcons.ttf", TAVRIN_TEST_ICON_FONT},
    {"Symbola.ttf", TAVRIN_TEST_SYMBOLA_FONT},
    {"wqy-microhei.ttc", TAVRIN_TEST_CJK_FONT},
};

using Folder = std::map<std::string, std::string>;

// The folder's Windows paths to the files; absolute POSIX paths (the fixed fall-backs) as they are.
fs::path real_path(const Folder& folder, const fs::path& p) {
    const std::string text = path_to_utf8(p);
    const std::string prefix = path_to_utf8(kSystemFonts) + "\\";
    if (text.rfind(prefix, 0) == 0) {
        auto it = folder.find(text.substr(prefix.size()));
        return it == folder.end() ? fs::path() : fs::path(it->second);
    }
    return p;
}

FontFileAccess test_folder_access(const Folder& folder) {
    const FontFileAccess real = real_font_file_access();
    FontFileAccess a = real;
    a.list = [folder](const fs::path& dir) {
        std::vector<std::string> names;
        if (dir == kSystemFonts)
            for (const auto& [name, path] : folder) names.push_back(name);
        return names;
    };
    a.open = [folder, real](const fs::path& p) {
        const fs::path r = real_path(folder, p);
        return r.empty() ? std::nullopt : real.open(r);
    };
    a.read_whole = [folder, real](const fs::path& p) {
        const fs::path r = real_path(folder, p);
        return r.empty() ? std::nullopt : real.read_whole(r);
    };
    // The clocks stand still: each round of glyph searches has a time budget, and on a busy machine
    // the real clock spread these pages' searches over more frames than they check for. The limits
    // themselves are tested with the fall-back search.
    a.now_ms = [] { return std::int64_t{0}; };
    a.work_ms = a.now_ms;
    a.glyph_waits = {60'000, false};  // likewise: a check is given up for its glyphs' cost, never for the machine's
    return a;
}

constexpr const char* kTexts[] = {
    "Zdjęcia z wakacji w Łodzi, źródło: Gżegżółka",
    "Видео записи — Съешь же ещё этих мягких французских булок",
    "東京の天気は晴れです。カタカナもひらがなも",
    "한국어 텍스트와 漢字",
    "Ready 🎉 for launch 😀 ❤️ 👍🏽",
};

class GlyphPages : public ::testing::Test {
protected:
    void SetUp() override {
        use_folder(kFolder);
        Prefs prefs;
        prefs.screenshot.folder = "C:\\Users\\Ewa\\Zdjęcia Łódź";
        prefs.recording.folder = "D:\\東京\\Видео записи";
        ASSERT_NO_FATAL_FAILURE(app_.start(prefs));
    }
    void TearDown() override {
        core_.reset();
        drop_context();
    }

    // A fresh context whose fonts come from this fonts folder.
    void use_folder(const Folder& folder) {
        drop_context();
        for (const auto& [name, path] : folder)
            ASSERT_TRUE(fs::exists(path)) << path << " is missing: run tools/deps.sh and build the test fonts";
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(540, 1400);
        io.DeltaTime = 1.0f / 60.0f;
        apply_theme_style(ImGui::GetStyle(), false);
        sink_ = GlyphSink();
        install_glyph_sink(&sink_);
        glyphs_ = {};
        const FontFileAccess access = test_folder_access(folder);
        fonts_ = FontCatalogue(build_font_set(kSystemFonts, {}, access.read_whole), kSystemFonts, {}, "en-US", access);
        rebuild();
    }
    void drop_context() {
        if (ctx_ != nullptr) ImGui::DestroyContext(ctx_);
        ctx_ = nullptr;
    }

    void rebuild() {
        atlas_fonts_ = build_font_atlas(*ImGui::GetIO().Fonts, fonts_, glyphs_, 1.0, ranges_);
        sink_.set_fonts(atlas_fonts_);
        ImGui::GetIO().FontDefault = atlas_fonts_.text13;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // As the OpenGL backend takes it: colour glyphs make the atlas RGBA from the start.
        if (ImGui::GetIO().Fonts->IsBuilt()) ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }

    // One frame of the main window as the host draws it: built again, with the wanted glyphs,
    // until none is wanted (`grant` false: the first pass only).
    void frame(const std::function<void()>& draw, bool grant = true) {
        for (int pass = 1;; ++pass) {
            restore_taken_keys();
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            draw();
            ImGui::End();
            ImGui::Render();
            if (!grant || !grant_wanted_glyphs(sink_, fonts_, glyphs_)) break;
            ASSERT_LT(pass, 4) << "still wanting glyphs";
            rebuild();
        }
    }

    // Vertices of the last frame that use a face's fallback glyph, by face.
    std::string fallback_marks() const {
        std::string out;
        const ImDrawData* data = ImGui::GetDrawData();
        for (std::size_t i = 0; i < kFaceCount; ++i) {
            const ImFont* font = atlas_fonts_[static_cast<Face>(i)];
            if (font == nullptr || font->FallbackGlyph == nullptr) continue;
            const ImVec2 uv(font->FallbackGlyph->U0, font->FallbackGlyph->V0);
            int marks = 0;
            for (int l = 0; l < data->CmdListsCount; ++l) {
                for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) marks += v.uv.x == uv.x && v.uv.y == uv.y;
            }
            if (marks > 0) out += "face " + std::to_string(i) + ": " + std::to_string(marks) + "\n";
        }
        return out;
    }

    Theme theme() const { return Theme{&light_palette(), &atlas_fonts_}; }

    void draw_list_page() {
        ListInput input;
        input.fonts = &atlas_fonts_;
        input.now_ms = 1'800'000'000'000;
        frame([&] { (void)draw_list(list_, input); });
    }

    ImGuiContext* ctx_ = nullptr;
    GlyphSink sink_;
    FontCatalogue fonts_;
    FaceGlyphs glyphs_;
    AtlasRanges ranges_;
    Fonts atlas_fonts_;
    testing::EngineCore app_{"glyph-pages"};
    std::shared_ptr<Core>& core_ = app_.core;
    ListState list_;
};

ClipItem text_item(std::string id, std::string text, std::string source = "Notepad") {
    ClipItem item;
    item.id = std::move(id);
    item.kind = "text";
    item.preview = std::move(text);
    item.chars = item.preview.size();
    item.lines = 1;
    item.copied = 1'800'000'000'000 - 60'000;
    item.source = std::move(source);
    return item;
}

void fill_list(ListState& list) {
    int n = 0;
    for (const char* text : kTexts) {
        list.items.push_back(text_item("item" + std::to_string(n), text, n % 2 ? "Блокнот" : "メモ帳"));
        ++n;
    }
    list.selected = "item1";
}

TEST_F(GlyphPages, TheListWithoutTheSinksGlyphsShowsMarksAndWithThemNone) {
    fill_list(list_);
    ListInput input;
    input.fonts = &atlas_fonts_;
    input.now_ms = 1'800'000'000'000;
    // The check sees a missing glyph when there is one: the first pass of the first frame.
    frame([&] { (void)draw_list(list_, input); }, false);
    EXPECT_NE(fallback_marks(), "");
    draw_list_page();
    EXPECT_EQ(fallback_marks(), "");
    // The fall-backs were read only because the texts asked for them.
    auto found = fonts_.fallbacks();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Symbola.ttf", "wqy-microhei.ttc"}));
}

TEST_F(GlyphPages, CharactersTypedIntoTheSearchField) {
    fill_list(list_);
    list_.focus_search = true;
    draw_list_page();
    // Typed, as the window procedure hands them over: the field draws them in the same frame.
    ImGui::GetIO().AddInputCharactersUTF8("Łódź Видео 東京");
    draw_list_page();
    EXPECT_EQ(list_.query, "Łódź Видео 東京");
    EXPECT_EQ(fallback_marks(), "");
}

TEST_F(GlyphPages, ALatinOnlyListLoadsNoFallbackFont) {
    list_.items.push_back(text_item("a", "Plain words, nothing more: café, naïve, 12 °C"));
    draw_list_page();
    EXPECT_EQ(fallback_marks(), "");
    // The icons come from the icon font in the set; no fall-back is read.
    EXPECT_TRUE(fonts_.fallbacks().empty());
    EXPECT_LT(glyphs_[static_cast<std::size_t>(Face::Text14)].size(), 80u) << "only the characters drawn are baked";
}

TEST_F(GlyphPages, TheSettingsPageWithNonLatinFoldersAndError) {
    SettingsState state;
    SettingsPlatform platform;
    platform.post_shell = [](const Core&, std::uint32_t, std::uintptr_t) {};
    platform.start_shortcut_recorder = [](const Core&) {};
    platform.held_shortcut_recorder_mods = [] { return 0u; };
    platform.set_sign_in = [](bool) -> Status<std::string> { return ok_unit; };
    platform.sign_in_is_set = [] { return false; };
    platform.screenshots_folder = [] { return fs::path("C:\\Users\\Ewa\\Zdjęcia"); };
    platform.recordings_folder = [] { return fs::path("C:\\Users\\Ewa\\Видео"); };
    refresh_settings_state(state, *core_, platform);
    show_row_error(state, "", "Nie można zapisać pliku: ファイルにアクセスできません。");
    ImGui::GetIO().DisplaySize = ImVec2(540, 4000);  // the whole page without scrolling
    frame([&] { (void)draw_settings_view(state, {theme(), *core_, platform}); });
    EXPECT_EQ(fallback_marks(), "");
    // The rows show the folders' own names (the whole path is their tooltip).
    for (char32_t c : {U'ę', U'Ł', U'ź', U'В', U'フ'}) {
        const bool baked = std::any_of(glyphs_.begin(), glyphs_.end(), [c](const GlyphSet& g) { return g.has(c); });
        EXPECT_TRUE(baked) << std::hex << static_cast<unsigned>(c);
    }
}

TEST_F(GlyphPages, TheReleaseNotesAndThePreviewsStatusLine) {
    UpdateState state;
    state.installed_note = InstalledNote{"1.0.3", {kTexts[0], kTexts[1], kTexts[2], kTexts[3], kTexts[4]}};
    state.status = update_status::UpToDate{};
    UpdateViewState view;
    frame([&] { (void)draw_update_view(view, UpdateViewInput{theme(), state, nullptr, "1.0.3", ""}); });
    EXPECT_EQ(fallback_marks(), "");

    const auto now = preview::Clock::now();
    std::optional<preview::PreviewStatus> status =
        preview::make_status("Zapisano „Zdjęcie śnieg 東京 😀.png” w Видео", false, now);
    std::optional<bool> resume;
    preview::PageInput in;
    in.theme = theme();
    in.width = 1280;
    in.height = 800;
    in.now = now;
    frame([&] { (void)preview::preview_content(in, status, resume); });
    EXPECT_EQ(fallback_marks(), "");
}

TEST_F(GlyphPages, IgnorableCharactersNoFontHasDrawAsNothing) {
    // U+FE0F after the heart and the skin tone's joiner: invisible when no font maps them.
    list_.items.push_back(text_item("e", "\u2764\uFE0F a\u200Db \u2066x\u2069"));
    draw_list_page();
    EXPECT_EQ(fallback_marks(), "");
}

// The damaged fonts of make_test_fonts.py, each alone in the fonts folder beside the text font,
// without the icon font: the icons' characters are searched for and each font claims them. Each
// once crashed the program (or ran it out of memory) when the atlas was built with it or the next
// frame was drawn.
TEST_F(GlyphPages, DamagedFontsInTheFoldersNeverBreakTheAtlas) {
    struct Case {
        const char* file;
        bool used;  // FreeType opens it: it draws the icons (its boxes)
    };
    const Case cases[] = {
        {"hhea-at-zero.ttf", true}, {"ttc-version-1-1.ttc", true}, {"loca-1gib.ttf", true},
        {"cmap4-huge.ttf", true},   {"cff-zeroes.otf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        use_folder({{"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                    {c.file, std::string(TAVRIN_TEST_FONTS_DIR) + "/crafted/" + c.file}});
        fill_list(list_);
        draw_list_page();
        draw_list_page();
        EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
        EXPECT_NE(atlas_fonts_.text13, nullptr);
        EXPECT_NE(atlas_fonts_.icons16, nullptr);
        const bool used = std::find(fonts_.fallbacks().begin(), fonts_.fallbacks().end(), c.file) !=
                          fonts_.fallbacks().end();
        EXPECT_EQ(used, c.used);
        list_ = {};
    }
}

// A valid font in the folder whose one glyph, claimed for the icons' characters, costs FreeType a
// second (make_test_fonts.py's costly/cff-subrs.otf): it draws none of them, and what shows instead is
// the mark of a character no font has, as without it.
TEST_F(GlyphPages, AFontWhoseGlyphCostsASecondShowsTheMarkOfAMissingCharacter) {
    const std::pair<std::string, std::string> text{"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    use_folder({text});
    fill_list(list_);
    draw_list_page();
    const std::string marks = fallback_marks();
    ASSERT_NE(marks, "") << "the list draws no icon";
    use_folder({text, {"cff-subrs.otf", std::string(TAVRIN_TEST_FONTS_DIR) + "/costly/cff-subrs.otf"}});
    draw_list_page();
    EXPECT_EQ(fallback_marks(), marks);
    EXPECT_TRUE(fonts_.fallbacks().empty());
    for (const Face face : {Face::Icons11, Face::Icons13, Face::Icons14, Face::Icons16, Face::Icons18, Face::Icons28}) {
        const ImFont* font = atlas_fonts_[face];
        if (font == nullptr) continue;
        for (char32_t c = 0xE700; c <= 0xEDFF; ++c)
            EXPECT_EQ(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);
    }
}

// Stands in for a builder that fails on one font (known by its bytes, which the atlas copies), as
// ImGui's builder fails the whole atlas on a face it can't open.
std::string_view g_failing_font;
bool g_fail_with_two = false;
bool build_failing_on_one_font(ImFontAtlas* atlas) {
    for (const ImFontConfig& config : atlas->ConfigData) {
        if (std::string_view(static_cast<const char*>(config.FontData), config.FontDataSize) == g_failing_font)
            return false;
    }
    if (g_fail_with_two && atlas->ConfigData.Size > 1) return false;
    return ImGuiFreeType::GetBuilderForFreeType()->FontBuilder_Build(atlas);
}

TEST_F(GlyphPages, AFontTheBuildFailsOnIsLeftOutAndTheAtlasBuiltAgain) {
    ImFontBuilderIO failing{build_failing_on_one_font};
    ImGui::GetIO().Fonts->FontBuilderIO = &failing;
    g_failing_font = {};
    g_fail_with_two = false;
    // The emoji bring in Symbola, on which the build then fails.
    list_.items.push_back(text_item("e", "Ready 🎉 for launch"));
    draw_list_page();
    ASSERT_TRUE(fonts_.font_has("Symbola.ttf", 0x1F389));
    g_failing_font = *fonts_.set().data.find("Symbola.ttf")->second;
    rebuild();
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_FALSE(fonts_.font_has("Symbola.ttf", 0x1F389));
    ASSERT_NE(atlas_fonts_.text14, nullptr);
    EXPECT_NE(atlas_fonts_.text14->FindGlyphNoFallback(U'R'), nullptr);
    EXPECT_EQ(atlas_fonts_.text14->FindGlyphNoFallback(0x1F389), nullptr);
    draw_list_page();
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());

    // A build that fails while every font builds alone: ImGui's own font this time, the fonts next time.
    g_fail_with_two = true;
    rebuild();
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_EQ(atlas_fonts_.text13, nullptr);
    draw_list_page();
    g_fail_with_two = false;
    rebuild();
    EXPECT_NE(atlas_fonts_.text13, nullptr);
    ImGui::GetIO().Fonts->FontBuilderIO = nullptr;
    g_failing_font = {};
}

bool build_never(ImFontAtlas*) { return false; }

TEST_F(GlyphPages, AnAtlasNothingBuildsIsLeftUnbuilt) {
    ImFontBuilderIO never{build_never};
    ImGui::GetIO().Fonts->FontBuilderIO = &never;
    rebuild();
    EXPECT_FALSE(ImGui::GetIO().Fonts->IsBuilt());
    for (std::size_t i = 0; i < kFaceCount; ++i) EXPECT_EQ(atlas_fonts_[static_cast<Face>(i)], nullptr) << i;
    ImGui::GetIO().Fonts->FontBuilderIO = nullptr;
}

TEST_F(GlyphPages, ColourEmojiAreDrawnInColour) {
    Folder folder = kFolder;
    folder["seguiemj.ttf"] = std::string(TAVRIN_TEST_FONTS_DIR) + "/emoji/seguiemj.ttf";
    use_folder(folder);
    list_.items.push_back(text_item("e", "Ready 🎉"));
    draw_list_page();
    EXPECT_EQ(fallback_marks(), "");
    EXPECT_TRUE(ImGui::GetIO().Fonts->TexPixelsUseColors);
    ASSERT_NE(atlas_fonts_.text14, nullptr);
    const ImFontGlyph* popper = atlas_fonts_.text14->FindGlyphNoFallback(0x1F389);
    ASSERT_NE(popper, nullptr);
    EXPECT_TRUE(popper->Colored);
    EXPECT_EQ(fonts_.fallbacks(), std::vector<std::string>{"seguiemj.ttf"});
    // Letters have no colour layers: drawn in the text's colour.
    EXPECT_FALSE(atlas_fonts_.text14->FindGlyphNoFallback(U'R')->Colored);
}

}  // namespace
}  // namespace tavrin::gui
