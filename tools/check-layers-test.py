#!/usr/bin/env python3
"""Tests of tools/check-layers.py: small trees written to a scratch folder, each checked with --root.

  tools/check-layers-test.py

Each case is a tree (path -> text) and what the checker must say of it: a line it prints (or each of a
list of lines), or that it finds nothing. Exits 1 when a case fails, printing the checker's output.
"""
import os
import subprocess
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

CASES = [
    ('a clean tree', {}, None),
    ('a name of another namespace or an anonymous one is another function',
     {'app/src/gui/app/app.cpp': 'namespace tavrin { namespace { bool take_shot(int) { return true; } } }\n'
                                 'namespace tavrin::gui { bool shell_state() { return true; } }\n'}, None),
    ('a member function of the same name is not a free function',
     {'app/src/gui/app/app.cpp': 'namespace tavrin { struct A { bool take_shot(); };\n'
                                 'bool A::take_shot() { return true; } }\n'}, None),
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
      'app/tests/e2e/edit_window_win.cpp': 'namespace tavrin {\nnamespace {\nint kind_of(int a) { return a; }\n}\n}\n'},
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
    ('a test outside the namespace of what it tests',
     {'app/tests/gui/widgets/text_test.cpp': 'namespace tavrin {\nnamespace {\n\nusing namespace gui;\n\n'
                                             'TEST(Text, Fits) {\n    EXPECT_TRUE(fits());\n}\n}\n}\n',
      'app/tests/gui/widgets/focus_test.cpp': 'namespace tavrin::gui {\nnamespace {\nTEST(Focus, Moves) {}\n}\n}\n',
      'app/tests/features/recording/nv12_test.cpp': 'namespace tavrin {\nnamespace recording {\nTEST(Nv12, A) {}\n}\n}\n',
      'core/tests/base/json_test.cpp': 'namespace tavrin::json {\nTEST(Json, Reads) {}\n}\n',
      'app/tests/gui/host/imgui_smoke_test_win.cpp': 'namespace {\nTEST(ImGui, Draws) {}\n}\n',
      'app/tests/support/gui_harness.cpp': 'namespace tavrin::testing {\nTEST(Harness, Works) {}\n}\n'},
     'app/tests/gui/widgets/text_test.cpp: its tests stand in tavrin, not in tavrin::gui (the namespace of '
     'app/src/gui/widgets)'),
    ('an include written from its own folder',
     {'app/src/platform/version/version.hpp': '#pragma once\n',
      'app/src/platform/version/version.cpp': '#include "version.hpp"\n'},
     'app/src/platform/version/version.cpp -> version.hpp: written from its folder, not from the tree\'s root'),
    ('an include that points up',
     {'app/src/features/capture/up.cpp': '#include "features/shell/shell_internal_win.hpp"\n'},
     'app/src/features/capture -> app/src/features/shell (up within its layer)'),
]


def write_tree(root, tree):
    for path, text in tree.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def main():
    failed = 0
    for title, extra, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**BASE, **extra})
            run = subprocess.run([sys.executable, CHECKER, '--root', root], capture_output=True, text=True)
        out = run.stdout + run.stderr
        if expected is None:
            ok = run.returncode == 0 and ' 0 problems' in out
        else:
            ok = run.returncode == 1 and all(line in out for line in ([expected] if isinstance(expected, str) else expected))
        print(f'{"ok  " if ok else "FAIL"} {title}')
        if not ok:
            failed += 1
            print(f'  expected: {expected or "no problem"}\n  checker said (exit {run.returncode}):')
            print('    ' + out.replace('\n', '\n    '))
    print(f'{len(CASES) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
