// The GUI toolkit built from Debian's source runs here: a context, its font atlas and one frame
// through the Win32 backend.
#include <windows.h>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_win32.h>

namespace tavrin::gui {
namespace {

struct ContextOwner {
    ImGuiContext* ctx = ImGui::CreateContext();
    ~ContextOwner() { ImGui::DestroyContext(ctx); }
};

struct WindowOwner {
    HWND hwnd = nullptr;
    ~WindowOwner() {
        if (hwnd) DestroyWindow(hwnd);
    }
};

TEST(ImGuiSmoke, BuildsFontAtlas) {
    ContextOwner owner;
    ImGuiIO& io = ImGui::GetIO();
    ImFont* font = io.Fonts->AddFontDefault();
    ASSERT_NE(font, nullptr);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_TRUE(io.Fonts->IsBuilt());
    ASSERT_NE(font->FindGlyphNoFallback(L'A'), nullptr);
}

TEST(ImGuiSmoke, DrawsOneFrameThroughWin32Backend) {
    ContextOwner owner;
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavrinImGuiSmoke";
    RegisterClassExW(&wc);
    WindowOwner window;
    window.hwnd = CreateWindowExW(0, wc.lpszClassName, L"smoke", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window.hwnd, nullptr);
    ASSERT_TRUE(ImGui_ImplWin32_Init(window.hwnd));
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    // A new window sizes itself during its first frame and is drawn from the second on.
    for (int frame = 0; frame < 2; ++frame) {
        ImGui_ImplWin32_NewFrame();
        ImGui::NewFrame();
        ImGui::Begin("Smoke");
        ImGui::TextUnformatted("Tavrin");
        ImGui::End();
        ImGui::Render();
    }
    ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->TotalVtxCount, 0);
    EXPECT_GT(ImGui::GetIO().DisplaySize.x, 0.0f);
    ImGui_ImplWin32_Shutdown();
}

}  // namespace
}  // namespace tavrin::gui
