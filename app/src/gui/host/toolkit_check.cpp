// Built into its own small library that Dear ImGui links (see the imgui targets): every binary that
// uses the toolkit has exactly one handler.
#include "gui/host/toolkit_check.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tavrin::gui {

namespace {

std::atomic<ToolkitCheckSink> g_sink{nullptr};

}  // namespace

void set_toolkit_check_sink(ToolkitCheckSink sink) { g_sink.store(sink); }

}  // namespace tavrin::gui

void tavrin_imgui_check_failed(const char* expression, const char* file, int line) {
    if (const tavrin::gui::ToolkitCheckSink sink = tavrin::gui::g_sink.load()) {
        sink(expression, file, line);
        return;
    }
    std::fprintf(stderr, "%s:%d: Dear ImGui check failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}
