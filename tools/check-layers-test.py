#!/usr/bin/env python3
"""Tests of tools/check-layers.py: small trees written to a scratch folder, each checked with --root.

  tools/check-layers-test.py

Each case is a tree (path -> text) and what the checker must say of it: a line it prints (or each of a
list of lines), or that it finds nothing; and, for a case about the checker's tables, the tables it
checks that tree with. A case of RUN_FIRST is checked after a first run with other arguments. Exits 1
when a case fails, printing the checker's output.
"""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-layers.py')

CAPTURE_HEADER = '''// A feature's header.
#pragma once
#include <string>
namespace tavrin {
struct Shot { int x = 0; };
bool take_shot(Shot shot);
inline int shot_width(const Shot& s) { return s.x; }
}  // namespace tavrin
'''
CAPTURE_SOURCE = '''#include "features/capture/screenshot.hpp"
namespace tavrin {
namespace {
bool helper(int x) { return x > 0; }
}  // namespace
bool take_shot(Shot shot) { return helper(shot.x); }
}  // namespace tavrin
'''
SHELL_PRIVATE = '''#pragma once
namespace tavrin {
struct ShellState { int n = 0; };
ShellState* shell_state();
}  // namespace tavrin
'''
SHELL_SOURCE = '''#include "features/shell/shell_internal_win.hpp"
namespace tavrin {
ShellState* shell_state() { static ShellState s; return &s; }
}  // namespace tavrin
'''
BASE = {
    'app/src/features/capture/screenshot.hpp': CAPTURE_HEADER,
    'app/src/features/capture/screenshot.cpp': CAPTURE_SOURCE,
    'app/src/features/capture/overlay_draw.hpp': '#pragma once\nnamespace tavrin {\nint overlay_edge();\n}\n',
    'app/src/features/shell/shell_internal_win.hpp': SHELL_PRIVATE,
    'app/src/features/shell/shell_win.cpp': SHELL_SOURCE,
    'app/src/gui/preview/preview.cpp': '#include "features/capture/screenshot.hpp"\nnamespace tavrin::gui::preview {\n'
                                       'bool take_shot(int) { return false; }\n}\n',
}



def map_with_tables(layers):
    """A map with a table of each of the layers, as it stood before its modules changed."""
    return '# Architecture\n\nText the checker leaves alone.\n\n' + ''.join(
        f'## {layer}\n\n<!-- {layer}: tools/check-layers.py --map -->\n|module|its job|\n|-|-|\n|`old/`|Gone|\n'
        f'<!-- printed table ends -->\n\nMore text.\n\n' for layer in layers)


ALL_LAYERS = ['core library', 'platform', 'state', 'features', 'gui', 'entry']

CASES = [
    ('a clean tree', {}, None),
    ('a name of another namespace or an anonymous one is another function',
     {'app/src/gui/app/app.cpp': 'namespace tavrin { namespace { bool take_shot(int) { return true; } } }\n'
                                 'namespace tavrin::gui { bool shell_state() { return true; } }\n'}, None),
    ('a member function of the same name is not a free function',
     {'app/src/gui/app/app.cpp': 'namespace tavrin { struct A { bool take_shot(); };\n'
                                 'bool A::take_shot() { return true; } }\n'}, None),
    ('a member of a class of the defining file, of the same name as one a header of another module declares',
     {'app/src/state/shared/thing.hpp': '#pragma once\nnamespace tavrin {\nstruct Thing {\n    int go();\n};\n}\n',
      'app/src/state/shared/thing.cpp': '#include "state/shared/thing.hpp"\nnamespace tavrin {\nint Thing::go() { return 1; }\n}\n',
      'app/src/gui/app/rows.cpp': 'namespace tavrin::gui {\nstruct Thing {\n    int go();\n};\n'
                                  'int Thing::go() { return 2; }\n}\n'}, None),
    ('a private header included from another module',
     {'app/src/gui/app/app.cpp': '#include "features/shell/shell_internal_win.hpp"\n'},
     'app/src/gui/app/app.cpp -> features/shell/shell_internal_win.hpp: a header private to app/src/features/shell'),
    ('a test includes any header of another module and the private ones of its own',
     {'app/tests/features/shell/shell_test.cpp': '#include "features/shell/shell_internal_win.hpp"\n'
                                                 '#include "features/capture/overlay_draw.hpp"\n',
      'core/tests/support/files.hpp': '#pragma once\n#include "features/capture/overlay_draw.hpp"\n'}, None),
    ('a header of another module that is not one of its public headers',
     {'app/src/gui/app/app.cpp': '#include "features/capture/overlay_draw.hpp"\n'},
     'app/src/gui/app/app.cpp -> features/capture/overlay_draw.hpp: not a public header of app/src/features/capture'),
    ('a test of another module includes a private header',
     {'app/tests/features/capture/screenshot_test.cpp': '#include "features/shell/shell_internal_win.hpp"\n'},
     'app/tests/features/capture/screenshot_test.cpp -> features/shell/shell_internal_win.hpp: '
     'a header private to app/src/features/shell'),
    ('the test support includes a private header',
     {'app/tests/support/shell_fixture.hpp': '#pragma once\n#include "features/shell/shell_internal_win.hpp"\n'},
     'app/tests/support/shell_fixture.hpp -> features/shell/shell_internal_win.hpp: '
     'a header private to app/src/features/shell'),
    ('a function declared in one module and defined in another',
     {'app/src/features/capture/thumbnail_click.hpp': '#pragma once\nnamespace tavrin {\n'
                                                      'bool open_in_preview(int id);\n}\n',
      'app/src/gui/preview/preview_open.cpp': '#include "features/capture/thumbnail_click.hpp"\nnamespace tavrin {\n'
                                              'bool open_in_preview(int id) {\n    return id > 0;\n}\n}\n'},
     'tavrin::open_in_preview: declared in app/src/features/capture/thumbnail_click.hpp (app/src/features/capture), '
     'defined in app/src/gui/preview/preview_open.cpp (app/src/gui/preview)'),
    ('a nested namespace spelled in one line',
     {'app/src/state/shared/wake.hpp': '#pragma once\nnamespace tavrin::state {\nvoid wake();\n}\n',
      'app/src/gui/host/wake.cpp': 'namespace tavrin {\nnamespace state {\nvoid wake() {}\n}\n}\n'},
     'tavrin::state::wake: declared in app/src/state/shared/wake.hpp'),
    ('two files of a library define one file-local name',
     {'app/src/features/shell/recording_icon.cpp': 'namespace tavrin {\nnamespace {\nconstexpr int kRed = 217;\n}\n}\n',
      'app/src/entry/selftest/recording_checks.cpp': 'namespace tavrin {\n\nconstexpr Bgra kRed{0, 0, 255, 255};\n}\n'},
     'tavrin::kRed: a file-local name defined twice in app/src (a unity build may join the files): '
     'app/src/entry/selftest/recording_checks.cpp:3, app/src/features/shell/recording_icon.cpp:3'),
    ('two thread_locals, static functions, types or aliases of other types of one name',
     {'app/src/features/shell/shell_thread_win.cpp': 'namespace tavrin {\nnamespace {\n'
                                                     'thread_local ShellState* t_state = nullptr;\n'
                                                     'using Clock = std::chrono::steady_clock;\n'
                                                     'struct Slot { int n; };\n}\n'
                                                     'static void on_timer(HWND hwnd) {}\n}\n',
      'app/src/features/capture/thumbnail_window_win.cpp': 'namespace tavrin {\nstatic thread_local int* t_state;\n'
                                                           'namespace {\nvoid on_timer(State& s) { s.n = 1; }\n'
                                                           'using Clock = std::chrono::system_clock;\n}\n'
                                                           'struct Slot {\n    long n;\n};\n}\n'},
     ['tavrin::t_state: a file-local name defined twice in app/src',
      'tavrin::on_timer: a file-local name defined twice in app/src',
      'tavrin::Slot: a file-local name defined twice in app/src',
      'tavrin::Clock: a file-local name defined twice in app/src']),
    ('two test files of a folder define one helper',
     {'app/tests/gui/list/search_test.cpp': 'namespace tavrin::gui {\nnamespace {\nItem item(int n) { return {n}; }\n}\n}\n',
      'app/tests/gui/list/list_view_test.cpp': 'namespace tavrin::gui {\nnamespace {\n\nItem item(int n) {\n'
                                               '    return {n};\n}\n}\n}\n'},
     'tavrin::gui::item: a file-local name defined twice in app/tests/gui/list (a unity build may join the files): '
     'app/tests/gui/list/list_view_test.cpp:4, app/tests/gui/list/search_test.cpp:3'),
    ('one file-local name for Windows and for POSIX, the same alias, in two libraries or two namespaces',
     {'core/src/base/folder_entries_win.cpp': 'namespace tavrin {\nnamespace {\nint kind_of(int a) { return a; }\n'
                                              'using Clock = std::chrono::steady_clock;\n}\n}\n',
      'core/src/base/folder_entries_posix.cpp': 'namespace tavrin {\nnamespace {\nint kind_of(long a) { return 1; }\n'
                                                '}\n}\n',
      'core/src/base/text.cpp': 'namespace tavrin {\nnamespace {\nusing Clock = std::chrono::steady_clock;\n}\n'
                                'void clock_user() {}\n}\n',
      'app/src/features/shell/paste.cpp': 'namespace tavrin {\nnamespace {\nint kind_of(int a) { return a; }\n}\n}\n',
      'app/src/gui/list/rows.cpp': 'namespace tavrin::gui {\nnamespace {\nint kind_of(int a) { return a; }\n}\n}\n',
      'app/tests/e2e/post_message_win.cpp': 'namespace tavrin {\nnamespace {\nint kind_of(int a) { return a; }\n}\n}\n',
      'app/tests/e2e/edit_window_win.cpp': 'namespace tavrin {\nnamespace {\nint kind_of(int a) { return a; }\n}\n}\n',
      'app/CMakeLists.txt': 'add_executable(tavrin_post_message tests/e2e/post_message_win.cpp)\n'
                            'add_executable(tavrin_edit_window tests/e2e/edit_window_win.cpp)\n'},
     None),
    ('an end-to-end script outside app/tests/e2e',
     {'app/tests/e2e/lib.sh': 'begin_script() { :; }\n',
      'app/tests/e2e/paste.sh': 'source "$(dirname "$0")/lib.sh"\n',
      'app/tests/features/recording/record_screen.sh': 'set -u\nsource "$(dirname "$0")/../../e2e/lib.sh"\n',
      'app/tests/features/recording/null_sink.sh': 'start_null_sink() { :; }\n'},
     'app/tests/features/recording/record_screen.sh: an end-to-end script outside app/tests/e2e'),
    ('a test file for one platform named for it before _test',
     {'app/tests/gui/host/host_win_test.cpp': '#include <gtest/gtest.h>\n',
      'core/tests/base/child_process_posix_test.cpp': '#include <gtest/gtest.h>\n',
      'app/tests/gui/host/surface_test_win.cpp': '#include <gtest/gtest.h>\n'},
     ['app/tests/gui/host/host_win_test.cpp: a test file for one platform is named *_test_win.cpp or *_test_posix.cpp',
      'core/tests/base/child_process_posix_test.cpp: a test file for one platform is named']),
    ('one file name in two modules, a source file named like a test',
     {'core/src/base/text.hpp': '#pragma once\n',
      'app/src/gui/widgets/text.hpp': '#pragma once\n',
      'core/src/pasteboard/session.cpp': '',
      'core/src/pasteboard/windows/session.cpp': '',
      'app/src/entry/capture_test/capture_test_win.cpp': ''},
     ['text.hpp: a file name in more than one module: app/src/gui/widgets, core/src/base',
      'app/src/entry/capture_test/capture_test_win.cpp: a source file named like a test']),
    ('the shipped code includes a test service; a test service and a shipped file define one name',
     {'app/src/features/recording/test_backends/mp4_mux.hpp': '#pragma once\n',
      'app/src/features/recording/test_backends/frame_shape_win.cpp': 'namespace tavrin {\nnamespace {\nint kBands = 4;\n}\n}\n',
      'app/src/features/recording/frame_shape_win.cpp': 'namespace tavrin {\nnamespace {\nint kBands = 1;\n}\n}\n',
      'app/src/features/recording/probe_win.cpp': '#include "features/recording/test_backends/mp4_mux.hpp"\n',
      'app/tests/features/recording/mp4_mux_test.cpp': '#include "features/recording/test_backends/mp4_mux.hpp"\n'},
     'app/src/features/recording/probe_win.cpp -> features/recording/test_backends/mp4_mux.hpp: the tests\' services'),
    ('a test outside the namespace of what it tests, in any TEST of the file',
     {'app/tests/gui/widgets/text_test.cpp': 'namespace tavrin {\nnamespace {\n\nusing namespace gui;\n\n'
                                             'TEST(Text, Fits) {\n    EXPECT_TRUE(fits());\n}\n}\n}\n',
      'app/tests/gui/host/imgui_smoke_test_win.cpp': 'namespace {\nTEST(ImGui, Draws) {}\n}\n',
      'app/tests/gui/list/rows_test.cpp': 'TEST(Rows, Count) {}\n',
      'app/tests/features/capture/area_test.cpp': 'namespace tavrin::recording {\nTEST(Area, Fits) {}\n}\n',
      'app/tests/state/prefs/prefs_test.cpp': 'namespace tavrin {\nTEST(Prefs, Reads) {}\n}\n'
                                              'namespace tavrin::gui {\nTEST(Prefs, Draws) {}\n}\n',
      'app/tests/gui/list/search_test.cpp': 'namespace tavrin::gui::preview {\nnamespace {\nTEST(Search, Folds) {}\n}\n}\n'},
     ['app/tests/gui/widgets/text_test.cpp:6: a test stands in tavrin, not in tavrin::gui (the namespace of '
      'app/src/gui/widgets)',
      'app/tests/gui/host/imgui_smoke_test_win.cpp:2: a test stands in the global namespace, not in tavrin::gui',
      'app/tests/gui/list/rows_test.cpp:1: a test stands in the global namespace, not in tavrin::gui',
      'app/tests/features/capture/area_test.cpp:2: a test stands in tavrin::recording, not in tavrin',
      'app/tests/state/prefs/prefs_test.cpp:5: a test stands in tavrin::gui, not in tavrin',
      'app/tests/gui/list/search_test.cpp:3: a test stands in tavrin::gui::preview, not in tavrin::gui']),
    ('tests in the namespace of what they test, one of its own inside it, or tavrin::testing',
     {'core/src/base/json.hpp': '#pragma once\nnamespace tavrin::json {\nint parse();\n}\n',
      'app/tests/gui/widgets/focus_test.cpp': 'namespace tavrin::gui {\nnamespace {\nTEST(Focus, Moves) {}\n}\n'
                                              'TEST(Focus, Stays) {}\n}\n',
      'app/tests/features/recording/nv12_test.cpp': 'namespace tavrin {\nnamespace recording {\nTEST(Nv12, A) {}\n}\n}\n',
      'core/tests/base/json_test.cpp': 'namespace tavrin::json {\nTEST(Json, Reads) {}\n}\n',
      'core/tests/base/text_test.cpp': 'namespace tavrin::text_cases {\nTEST(Text, Cuts) {}\n}\n',
      'app/tests/gui/host/surface_test_win.cpp': 'namespace tavrin::testing {\nTEST(Surface, Draws) {}\n}\n',
      'app/tests/support/gui_harness.cpp': 'TEST(Harness, Works) {}\n'},
     None),
    ('an include in angle brackets that points up',
     {'app/src/gui/app/placement.hpp': '#pragma once\n',
      'app/src/state/shared/core.cpp': '#include <string>\n#include <gui/app/placement.hpp>\n'},
     ['app/src/state/shared -> app/src/gui/app (up a layer):\n    app/src/state/shared/core.cpp -> <gui/app/placement.hpp>',
      'app/src/state/shared/core.cpp -> <gui/app/placement.hpp>: a header of ours in angle brackets, not quotes']),
    ('a member function declared in one module and defined in another',
     {'app/src/state/shared/thing.hpp': '#pragma once\nnamespace tavrin {\nclass Thing {\npublic:\n'
                                        '    explicit Thing(int n);\n    int go() const;\n    static Thing made();\n'
                                        '    int kept() const { return 1; }\n};\n}\n',
      'app/src/state/shared/thing.cpp': '#include "state/shared/thing.hpp"\nnamespace tavrin {\n'
                                        'Thing Thing::made() { return Thing(1); }\n}\n',
      'app/src/gui/app/thing_draw.cpp': '#include "state/shared/thing.hpp"\nnamespace tavrin::gui {\n'
                                        'int Thing::go() const {\n    return 2;\n}\n}\n'
                                        'tavrin::Thing::Thing(int n) : n_(n), m_{n} {}\n'},
     ['tavrin::Thing::go: declared in app/src/state/shared/thing.hpp (app/src/state/shared), defined in '
      'app/src/gui/app/thing_draw.cpp (app/src/gui/app)',
      'tavrin::Thing::Thing: declared in app/src/state/shared/thing.hpp']),
    ('unity collisions: enumerators, an attributed static, aliases in a named namespace, a static of another '
     "file's signature",
     {'app/src/features/capture/save.cpp': 'namespace tavrin {\nenum { kRetries = 3, kWait };\n'
                                           '[[maybe_unused]] static int shade(int level) { return level; }\n'
                                           'using Clock = std::chrono::steady_clock;\n'
                                           'static bool parse_size(std::string_view text, int* out) { return true; }\n'
                                           'namespace {\nint clamp_side(int side) { return side; }\n}\n}\n',
      'app/src/gui/list/rows.cpp': 'namespace tavrin {\nenum Mode { kWait, kRun };\n'
                                   'static int shade(long level) { return 1; }\n'
                                   'typedef std::chrono::system_clock Clock;\n'
                                   'bool parse_size(std::string_view s, int* n) { return false; }\n'
                                   'int clamp_side(int n = 0) { return n; }\n}\n'},
     ['tavrin::kWait: a file-local name defined twice in app/src',
      'tavrin::shade: a file-local name defined twice in app/src',
      'tavrin::Clock: a file-local name defined twice in app/src',
      'tavrin::parse_size(std::string_view,int*): file-local in app/src/features/capture/save.cpp:5, and defined '
      'for all in app/src/gui/list/rows.cpp',
      'tavrin::clamp_side(int): file-local in app/src/features/capture/save.cpp:7']),
    ('a static of another signature, one alias twice, scoped enumerators',
     {'app/src/features/capture/save.cpp': 'namespace tavrin {\nenum class Step { kWait };\n'
                                           'using Clock = std::chrono::steady_clock;\n'
                                           'static bool parse_size(std::string_view text) { return true; }\n}\n',
      'app/src/gui/list/rows.cpp': 'namespace tavrin {\nenum class Mode { kWait };\n'
                                   'typedef std::chrono::steady_clock Clock;\n'
                                   'bool parse_size(std::string_view s, int* n) { return false; }\n}\n'},
     None),
    ('a generated source of a unity batch defines a name a file of the library defines',
     {'build/host/CMakeCache.txt': '',
      'build/host/app/CMakeFiles/tavrin_app.dir/Unity/unity_0_cxx.cxx':
          '/* generated by CMake */\n#include "@ROOT@/app/src/state/shortcut/keys.cpp"\n'
          '#include "@ROOT@/build/host/app/generated/case_tables.cpp"\n',
      'build/host/app/generated/case_tables.cpp': '// Generated.\nnamespace tavrin {\nnamespace {\n'
                                                  'const int kRuns[] = {1, 2};\n}\n}\n',
      'app/src/state/shortcut/keys.cpp': 'namespace tavrin {\nint keys() { return 0; }\n}\n',
      'app/src/platform/text/case.cpp': 'namespace tavrin {\nnamespace {\nconstexpr int kRuns[] = {3};\n}\n}\n'},
     'tavrin::kRuns: a file-local name defined twice in app/src (a unity build may join the files): '
     'app/src/platform/text/case.cpp:3, build/host/app/generated/case_tables.cpp:4'),
    ('a macro a batched file leaves open',
     {'app/src/features/recording/writer_win.cpp': '#define TRY(call) \\\n    do { call; } while (0)\n'
                                                   '#define STB_WRITE_IMPLEMENTATION\n#include <stb.h>\n'
                                                   '#undef STB_WRITE_IMPLEMENTATION\nint f() { TRY(g()); }\n',
      'app/tests/gui/list/list_test.cpp': '#define EXPECT_ROW(r) EXPECT_TRUE(r)\n',
      'app/src/features/recording/writer.hpp': '#pragma once\n#define WRITER_API\n',
      'core/tests/support/links_win.cpp': '#ifndef FLAG\n#define FLAG 0x2\n#endif\n'},
     ['app/src/features/recording/writer_win.cpp:1: TRY is defined and not #undef-ined at the end of the file',
      'app/tests/gui/list/list_test.cpp:1: EXPECT_ROW is defined and not #undef-ined']),
    ('macros that end with their file',
     {'app/src/features/recording/writer_win.cpp': '#define TRY(call) \\\n    do { call; } while (0)\n'
                                                   'int f() { TRY(g()); }\n#undef TRY\n'},
     None),
    ('a script outside app/tests/e2e that its test hands the program',
     {'app/CMakeLists.txt': 'include(src/features/recording/recording.cmake)\n',
      'app/src/features/recording/recording.cmake':
          'tavrin_add_wine_test(recording_ffprobe\n  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/'
          'ffprobe_check.sh"\n          "$<TARGET_FILE:tavrin_recording_sample>" @WINE_PREFIX@\n'
          '          "$<TARGET_FILE:tavrin_exe>")  # the program\n'
          'tavrin_add_wine_test(recording_sound\n  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/'
          'sound_seam_check.sh" "$<TARGET_FILE:tavrin_sound_seam>")\n',
      'app/tests/features/recording/ffprobe_check.sh': 'set -u\n"$wine_run" "$program" --probe "$file"\n',
      'app/tests/features/recording/sound_seam_check.sh': 'set -u\nsource "$(dirname "$0")/null_sink.sh"\n'},
     'app/tests/features/recording/ffprobe_check.sh: an end-to-end script outside app/tests/e2e: its test hands it '
     'the program'),
    ('test files no build takes',
     {'app/CMakeLists.txt': 'add_executable(tavrin_edit_window tests/e2e/edit_window_win.cpp)\n',
      'app/src/features/recording/recorder.cmake':
          'set(backend_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/backends")\n'
          'tavrin_tests_built_elsewhere("${backend_tests}")\n'
          'add_executable(app_recorder_backends_tests "${backend_tests}/gdi_source_test_win.cpp")\n',
      'app/tests/gui/list/list_view_tests.cpp': 'namespace tavrin::gui {\n}\n',
      'app/tests/gui/list/list_view_test.cpp': 'namespace tavrin::gui {\n}\n',
      'app/tests/gui/rows_test.cpp': 'namespace tavrin::gui {\n}\n',
      'app/tests/e2e/edit_window_win.cpp': 'int main() {}\n',
      'app/tests/e2e/paste_test.cpp': 'int main() {}\n',
      'app/tests/features/recording/backends/gdi_source_test_win.cpp': '',
      'app/tests/features/recording/backends/frame_test_win.cpp': '',
      'app/tests/support/scratch_dir.cpp': '',
      'core/tests/history/more/store_test.cpp': '',
      'core/CMakeLists.txt': '# tests/pasteboard_win/watch_main_win.cpp: not built yet\n'
                             'add_library(tavrin_core src/base/files.cpp)\n',
      'core/tests/pasteboard_win/watch_main_win.cpp': 'int main() {}\n',
      'core/tests/engine/files.cpp': ''},
     ['core/tests/pasteboard_win/watch_main_win.cpp: a test file no build takes',
      'core/tests/engine/files.cpp: a test file no build takes',
      'app/tests/gui/list/list_view_tests.cpp: a test file no build takes',
      'app/tests/gui/rows_test.cpp: a test file no build takes',
      'app/tests/e2e/paste_test.cpp: a test file no build takes',
      'app/tests/features/recording/backends/frame_test_win.cpp: a test file no build takes']),
    ('test files the build takes, or a CMake file names',
     {'app/CMakeLists.txt': 'add_executable(tavrin_edit_window tests/e2e/edit_window_win.cpp)\n',
      'app/src/features/recording/recorder.cmake':
          'set(backend_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/recording/backends")\n'
          'tavrin_tests_built_elsewhere("${backend_tests}")\n'
          'add_executable(app_recorder_backends_tests "${backend_tests}/gdi_source_test_win.cpp")\n',
      'app/tests/gui/list/list_view_test.cpp': '',
      'app/tests/gui/list/more/rows_test_posix.cpp': '',
      'app/tests/e2e/edit_window_win.cpp': 'int main() {}\n',
      'app/tests/features/recording/backends/gdi_source_test_win.cpp': '',
      'app/tests/support/scratch_dir.cpp': '',
      'core/tests/history/more/store_test.cpp': ''},
     None),
    ('a function its own module defines for one build and another module for the other, or with its '
     'parameter types',
     {'app/src/state/shared/wake.hpp': '#pragma once\nnamespace tavrin {\nvoid wake(int n);\nvoid rest(int n);\n}\n',
      'app/src/state/shared/wake_win.cpp': '#include "state/shared/wake.hpp"\nnamespace tavrin {\n'
                                           'void wake(int n) {}\n}\n',
      'app/src/state/shared/rest.cpp': '#include "state/shared/wake.hpp"\nnamespace tavrin {\nvoid rest(int n) {}\n}\n',
      'app/src/gui/host/wake_posix.cpp': 'namespace tavrin {\nvoid wake(long count) {}\n}\n',
      'app/src/gui/list/rest_again.cpp': 'namespace tavrin {\nvoid rest(int count = 0) {}\n}\n'},
     ['tavrin::wake: declared in app/src/state/shared/wake.hpp (app/src/state/shared), defined in '
      'app/src/gui/host/wake_posix.cpp (app/src/gui/host)',
      'tavrin::rest: declared in app/src/state/shared/wake.hpp (app/src/state/shared), defined in '
      'app/src/gui/list/rest_again.cpp (app/src/gui/list)']),
    ('an overload of other parameter types in another module, its own module defining it for every build',
     {'core/src/base/atomic_file.hpp': '#pragma once\nnamespace tavrin {\nbool write_atomic(const Path& target, Bytes b);\n}\n',
      'core/src/base/atomic_file.cpp': 'namespace tavrin {\nbool write_atomic(const Path& target, Bytes b) { return true; }\n}\n',
      'core/src/history/files.hpp': '#pragma once\nnamespace tavrin {\nbool write_atomic(std::string_view path);\n}\n',
      'core/src/history/files.cpp': 'namespace tavrin {\nbool write_atomic(std::string_view path) { return false; }\n}\n'},
     None),
    ('operators declared in one module and defined in another: free, a member, a friend, a conversion',
     {'app/src/state/shared/thing.hpp': '#pragma once\nnamespace tavrin {\nstruct Thing {\n    int n = 0;\n'
                                        '    bool operator<(const Thing& other) const;\n    explicit operator bool() const;\n'
                                        '    friend bool operator!=(const Thing& a, const Thing& b);\n};\n'
                                        'bool operator==(const Thing& a, const Thing& b);\n}\n',
      'app/src/gui/list/thing_compare.cpp': 'namespace tavrin {\n'
                                            'bool operator==(const Thing& a, const Thing& b) { return a.n == b.n; }\n'
                                            'bool operator!=(const Thing& a, const Thing& b) { return a.n != b.n; }\n'
                                            'bool Thing::operator<(const Thing& other) const { return n < other.n; }\n'
                                            'Thing::operator bool() const { return n != 0; }\n}\n'},
     ['tavrin::operator==: declared in app/src/state/shared/thing.hpp (app/src/state/shared), defined in '
      'app/src/gui/list/thing_compare.cpp (app/src/gui/list)',
      'tavrin::operator!=: declared in app/src/state/shared/thing.hpp',
      'tavrin::Thing::operator<: declared in app/src/state/shared/thing.hpp',
      'tavrin::Thing::operator bool: declared in app/src/state/shared/thing.hpp']),
    ('operators defined in their own module, and operators of other types elsewhere',
     {'app/src/state/shared/thing.hpp': '#pragma once\nnamespace tavrin {\nstruct Thing {\n    int n = 0;\n'
                                        '    Thing& operator=(const Thing& other);\n    int operator()(int x) const;\n};\n'
                                        'bool operator==(const Thing& a, const Thing& b);\n'
                                        'bool operator!=(const Thing& a, const Thing& b);\n}\n',
      'app/src/state/shared/thing.cpp': '#include "state/shared/thing.hpp"\nnamespace tavrin {\n'
                                        'Thing& Thing::operator=(const Thing& other) { n = other.n; return *this; }\n'
                                        'int Thing::operator()(int x) const { return x + n; }\n'
                                        'bool operator!=(const Thing& a, const Thing& b) { return a.n != b.n; }\n}\n',
      # Defined for one build alone, while another module defines its own type's operator for both.
      'app/src/state/shared/thing_win.cpp': '#include "state/shared/thing.hpp"\nnamespace tavrin {\n'
                                            'bool operator==(const Thing& a, const Thing& b) { return a.n == b.n; }\n}\n',
      'app/src/gui/list/rows.cpp': 'namespace tavrin {\nstruct Row { int n; };\n'
                                   'bool operator==(const Row& a, const Row& b) { return a.n == b.n; }\n'
                                   'namespace {\nbool operator<(const Row& a, const Row& b) { return a.n < b.n; }\n}\n}\n',
      'app/src/gui/list/cells.cpp': 'namespace tavrin {\nstruct Cell { int n; };\n'
                                    'namespace {\nbool operator<(const Cell& a, const Cell& b) { return a.n < b.n; }\n}\n}\n'},
     None),
    ('two files of a library define one file-local operator for the same operands',
     {'app/src/gui/list/rows.cpp': 'namespace tavrin {\nnamespace {\nbool operator<(const Row& a, const Row& b) {\n'
                                   '    return a.n < b.n;\n}\n}\n}\n',
      'app/src/gui/list/cells.cpp': 'namespace tavrin {\nnamespace {\nbool operator<(const Row& x, const Row& y) {\n'
                                    '    return x.n > y.n;\n}\n}\n}\n'},
     'tavrin::operator<(const Row&,const Row&): a file-local name defined twice in app/src (a unity build may join '
     'the files): app/src/gui/list/cells.cpp:3, app/src/gui/list/rows.cpp:3'),
    ('a class whose head carries an attribute or alignas: its members, and the type in a unity batch',
     {'app/src/state/shared/thing.hpp': '#pragma once\nnamespace tavrin {\nstruct [[nodiscard]] Thing {\n'
                                        '    int go() const;\n};\nclass alignas(16) Block {\npublic:\n    int size() const;\n};\n}\n',
      'app/src/state/shared/thing.cpp': '#include "state/shared/thing.hpp"\nnamespace tavrin {\n'
                                        'int Block::size() const { return 16; }\n}\n',
      'app/src/gui/app/thing_draw.cpp': 'namespace tavrin {\nint Thing::go() const { return 1; }\n}\n',
      'app/src/features/capture/save.cpp': 'namespace tavrin {\nnamespace {\nstruct alignas(8) Slot {\n    int n;\n};\n}\n}\n',
      'app/src/gui/list/rows.cpp': 'namespace tavrin {\nnamespace {\nclass alignas(alignof(long)) Slot {\n    long n;\n};\n}\n}\n'},
     ['tavrin::Thing::go: declared in app/src/state/shared/thing.hpp (app/src/state/shared), defined in '
      'app/src/gui/app/thing_draw.cpp (app/src/gui/app)',
      'tavrin::Slot: a file-local name defined twice in app/src (a unity build may join the files): '
      'app/src/features/capture/save.cpp:3, app/src/gui/list/rows.cpp:3']),
    ('files a CMake file keeps out of the unity batches: their macros and file-local names',
     {'app/src/features/capture/jpeg_encode.cpp': '#define STBIW_ASSERT(x)\nnamespace tavrin {\nnamespace {\n'
                                                  'int kQuality = 90;\n}\n}\n',
      'app/src/features/capture/save.cpp': 'namespace tavrin {\nnamespace {\nint kQuality = 80;\n}\n}\n',
      'app/src/features/recording/sound_win.cpp': '#define WIN32_LEAN\nnamespace tavrin {\nnamespace {\n'
                                                  'int kQuality = 70;\n}\n}\n',
      'app/CMakeLists.txt': 'set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/src/features/capture/'
                            'jpeg_encode.cpp"\n  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)\n'
                            'set(rec src/features/recording)\n'
                            'set_source_files_properties(${rec}/sound_win.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)\n'},
     None),
    ('two folders that include each other',
     {'app/src/gui/list/list_view.hpp': '#pragma once\n',
      'app/src/gui/update/update_page.hpp': '#pragma once\n',
      'app/src/gui/list/list_view.cpp': '#include "gui/update/update_page.hpp"\n',
      'app/src/gui/update/update_page.cpp': '#include "gui/list/list_view.hpp"\n'},
     'app/src/gui/list <-> app/src/gui/update include each other'),
    ('a folder of no layer',
     {'app/src/gui/extras/extras.cpp': '#include "features/capture/screenshot.hpp"\n'},
     'app/src/gui/extras: a folder of no layer (add it to tools/check-layers.py)'),
    ('a module without its public headers or its job',
     {'app/src/gui/extras/extras.cpp': '#include "features/capture/screenshot.hpp"\n'},
     ['app/src/gui/extras: a module without its public headers (add it to PUBLIC)',
      'app/src/gui/extras: a module without its job in the map (add it to JOBS)'],
     lambda checker: {'LAYERS': [(layer, modules + ['app/src/gui/extras'] if layer == 'gui' else modules)
                                 for layer, modules in checker.LAYERS]}),
    ('a header named public that is not there',
     {'app/src/gui/list/list_view.hpp': '#pragma once\n'},
     'app/src/gui/list/rows.hpp: named public, but there is no such header',
     lambda checker: {'PUBLIC': {**checker.PUBLIC, 'app/src/gui/list': ['list_view.hpp', 'rows.hpp']}}),
    ('a macro left open on one side of an #if, and a header\'s implementation in a unity batch',
     {'app/src/features/capture/save_win.cpp': '#if defined(_WIN32)\n#define SIDE 1\n#elif defined(__APPLE__)\n'
                                               '#define SIDE 2\n#undef SIDE\n#else\n#undef SIDE\n#endif\n'
                                               '#define KEPT 1\n#ifdef SIDE\n#undef KEPT\n#endif\n',
      'app/src/features/capture/jpeg_encode.cpp': '#define STB_IMAGE_WRITE_IMPLEMENTATION\n'
                                                  '#include <stb/stb_image_write.h>\n'
                                                  '#undef STB_IMAGE_WRITE_IMPLEMENTATION\n'},
     ['app/src/features/capture/save_win.cpp:2: SIDE is defined and not #undef-ined at the end of the file',
      'app/src/features/capture/save_win.cpp:9: KEPT is defined and not #undef-ined',
      'app/src/features/capture/jpeg_encode.cpp:2: includes <stb/stb_image_write.h> with '
      'STB_IMAGE_WRITE_IMPLEMENTATION defined, in a unity batch']),
    ('macros that end with the file on every side of its #if, a header\'s implementation out of the batches',
     {'app/src/features/capture/save_win.cpp': '#ifdef _WIN32\n#define SIDE 1\n#else\n#define SIDE 2\n#endif\n'
                                               'int side() { return SIDE; }\n#undef SIDE\n'
                                               '#ifndef KEPT\n#define KEPT\n#undef KEPT\n#endif\n',
      'app/src/features/capture/jpeg_encode.cpp': '#define STB_IMAGE_WRITE_IMPLEMENTATION\n'
                                                  '#include <stb/stb_image_write.h>\n'
                                                  '#undef STB_IMAGE_WRITE_IMPLEMENTATION\n',
      'app/CMakeLists.txt': 'set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/src/features/capture/'
                            'jpeg_encode.cpp"\n  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)\n'},
     None),
    ('the program handed through a variable, a script through a folder\'s files, outside app/tests/e2e',
     {'app/CMakeLists.txt': 'file(GLOB checks CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/capture/*.py"\n'
                            '     "${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.sh")\n'
                            'set(exe "$<TARGET_FILE:tavrin_exe>")  # the program\n'
                            'foreach(check IN LISTS checks)\n'
                            '  tavrin_add_wine_test(check COMMAND python3 "${check}" "${exe}")\n'
                            'endforeach()\n',
      'app/tests/features/capture/shots_check.py': 'import sys\n',
      'app/tests/e2e/paste.sh': 'set -u\n'},
     'app/tests/features/capture/shots_check.py: an end-to-end script outside app/tests/e2e: its test hands it the '
     'program'),
    ('a CMake test that hands the program no test script outside app/tests/e2e',
     {'app/CMakeLists.txt': 'file(GLOB e2e_scripts "${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.sh")\n'
                            'set(exe "$<TARGET_FILE:tavrin_exe>")\n'
                            'foreach(script IN LISTS e2e_scripts)\n'
                            '  tavrin_add_wine_test(e2e COMMAND bash "${script}" "${exe}" "${CMAKE_SOURCE_DIR}/tools/wine-run")\n'
                            'endforeach()\n'
                            '# tests/features/capture/shots_check.py "$<TARGET_FILE:tavrin_exe>"\n'
                            'add_test(NAME shots COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/tests/features/capture/'
                            'shots_check.py" "$<TARGET_FILE:tavrin_recording_sample>")\n',
      'app/tests/features/capture/shots_check.py': 'import sys\n',
      'app/tests/e2e/paste.sh': 'set -u\n',
      'tools/wine-run': ''},
     None),
    ('an include written from its own folder',
     {'app/src/platform/version/version.hpp': '#pragma once\n',
      'app/src/platform/version/version.cpp': '#include "version.hpp"\n'},
     'app/src/platform/version/version.cpp -> version.hpp: written from its folder, not from the tree\'s root'),
    ('a map whose layer tables are not what the checker prints, or are missing',
     {'ARCHITECTURE.md': map_with_tables(ALL_LAYERS[:-1] + ['extras'])},
     ["ARCHITECTURE.md: the gui layer's table is not what the checker prints (write it anew: "
      'python3 tools/check-layers.py --write-map)',
      "ARCHITECTURE.md: the core library layer's table is not what the checker prints",
      'ARCHITECTURE.md: no table of the entry layer',
      'ARCHITECTURE.md: a table of no layer: extras']),
    ('a map whose tables the checker wrote anew',
     {'ARCHITECTURE.md': map_with_tables(ALL_LAYERS)},
     None),
    ('an include that points up',
     {'app/src/features/capture/up.cpp': '#include "features/shell/shell_internal_win.hpp"\n'},
     'app/src/features/capture -> app/src/features/shell (up within its layer)'),
]


def write_tree(root, tree):
    """Writes each file; @ROOT@ in a text stands for the tree's folder (a build folder names files by it)."""
    for path, text in tree.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text.replace('@ROOT@', os.path.realpath(root)))


# Cases whose tree the checker first runs on with these arguments (the map written anew).
RUN_FIRST = {'a map whose tables the checker wrote anew': ['--write-map']}


def check(root, tables=None, args=()):
    """(exit code, output) of the checker on a tree, run in this process: a Python start for each of
    the cases cost most of the test's time on a busy machine. The checker's table of public headers
    names only those the small tree has; `tables`, given the checker, answers the tables a case
    changes ({'LAYERS': …, 'PUBLIC': …})."""
    spec = importlib.util.spec_from_file_location('check_layers', CHECKER)
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)
    checker.PUBLIC = {module: None if headers is None
                      else [h for h in headers if os.path.isfile(os.path.join(root, module, h))]
                      for module, headers in checker.PUBLIC.items()}
    for name, value in (tables(checker) if tables else {}).items():
        setattr(checker, name, value)
    out, argv, cwd = io.StringIO(), sys.argv, os.getcwd()
    sys.argv = [CHECKER, '--root', root, *args]
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            code = checker.main()
    except Exception as e:  # a crash is the case's failure, with its text
        code = f'a crash: {e!r}'
    finally:
        sys.argv = argv
        os.chdir(cwd)
    return code, out.getvalue()


def main():
    failed = 0
    for title, extra, expected, *tables in CASES:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**BASE, **extra})
            if title in RUN_FIRST:
                check(root, *(tables or [None]), args=RUN_FIRST[title])
            returncode, out = check(root, *tables)
        if expected is None:
            ok = returncode == 0 and ' 0 problems' in out
        else:
            ok = returncode == 1 and all(line in out for line in ([expected] if isinstance(expected, str) else expected))
        print(f'{"ok  " if ok else "FAIL"} {title}')
        if not ok:
            failed += 1
            print(f'  expected: {expected or "no problem"}\n  checker said (exit {returncode}):')
            print('    ' + out.replace('\n', '\n    '))
    print(f'{len(CASES) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
