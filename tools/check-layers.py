#!/usr/bin/env python3
"""Checks that every include points down the layers and past no module's public face (ARCHITECTURE.md).

  tools/check-layers.py [--graph] [--root DIR]

Reads the quoted includes of core/src and app/src (each written from its tree's root), maps each file to
its module (the folders listed in LAYERS below, bottom first) and prints every include of a module that is
listed higher than the including one, and every pair of folders that include each other. It also prints
the arrows the includes don't show at a glance: a header of another module that is not one of that
module's public headers (PUBLIC below); a module's private header (a name ending in `_internal`, as
`shell_internal_win.hpp`) included from another module or from a test of another module (core/tests,
app/tests: a test folder may include the private headers of the module it tests, the test support none);
and a function declared in one module's header but defined only in another module's sources (a call that
goes round the layers through the linker). And what a unity build trips over: one file-local name (in an
anonymous namespace, static, a constant, a thread_local, a type a source file defines) defined by two
source files of one library or test binary that one build compiles. And an end-to-end script of the
program (one that sources app/tests/e2e/lib.sh) outside app/tests/e2e, where the build finds them. And a test file for one
platform named otherwise than `*_test_win.cpp` or `*_test_posix.cpp`. And a file name two modules of
core/src and app/src both use, or a source file named like a test. And a test file whose tests stand outside
the namespace of the module it tests. Exits 1 when there is any. --graph
also prints the module-level include graph. --root checks another tree (the checker's own tests use it).
"""
import os
import re
import sys
from collections import defaultdict

# Bottom first: a module may include the modules listed before it, never one listed after it.
LAYERS = [
    ('core library', ['core/src/base', 'core/src/pasteboard', 'core/src/history', 'core/src/engine']),
    ('platform', ['app/src/platform/version', 'app/src/platform/folders', 'app/src/platform/sys',
                  'app/src/platform/console', 'app/src/platform/text', 'app/src/platform/icon_art']),
    ('state', ['app/src/state/prefs', 'app/src/state/shortcut', 'app/src/state/engine_client',
               'app/src/state/shared', 'app/src/state/shell_inbox']),
    ('features', ['app/src/features/capture', 'app/src/features/recording', 'app/src/features/updater',
                  'app/src/features/shell']),
    ('gui', ['app/src/gui/theme', 'app/src/gui/widgets', 'app/src/gui/host', 'app/src/gui/list',
             'app/src/gui/update', 'app/src/gui/settings', 'app/src/gui/player',
             'app/src/gui/preview', 'app/src/gui/snapshot',
             'app/src/gui/app']),
    ('entry', ['app/src/entry/selftest', 'app/src/entry/capture_mode',
               'app/src/entry/main']),
]
# The headers of each module that other modules may include, named from the module's folder; None: every
# header but the private ones (`_internal`). Tests may include any header but another module's private ones.
PUBLIC = {
    'core/src/base': None,
    'core/src/pasteboard': ['clip_content.hpp', 'formats.hpp', 'mark.hpp', 'pasteboard.hpp', 'system.hpp',
                            'test_pasteboard.hpp', 'types.hpp', 'windows/clipboard.hpp'],
    'core/src/history': ['clipboard_file.hpp', 'files.hpp', 'item.hpp', 'mark_file.hpp', 'rules.hpp', 'save.hpp',
                         'store.hpp'],
    'core/src/engine': ['engine.hpp'],
    'app/src/platform/version': ['product.hpp', 'version.hpp'],
    'app/src/platform/folders': ['folders.hpp'],
    'app/src/platform/sys': ['dialogs.hpp', 'explorer.hpp', 'folder_cleanup.hpp',
                             'known_folders.hpp', 'monitor_win.hpp', 'process_end_win.hpp', 'registry_win.hpp', 'sign_in.hpp',
                             'thread_time.hpp', 'window_win.hpp', 'windows_version.hpp'],
    'app/src/platform/console': ['console.hpp'],
    'app/src/platform/text': ['unicode_case.hpp'],
    'app/src/platform/icon_art': ['app_icon.hpp'],
    'app/src/state/prefs': ['prefs.hpp'],
    'app/src/state/shortcut': ['key_names.hpp', 'shortcut_conflicts.hpp', 'virtual_keys.hpp'],
    'app/src/state/engine_client': ['demo_items.hpp', 'engine_client.hpp', 'engine_event.hpp', 'engine_owner.hpp',
                                    'history_list.hpp', 'item_text.hpp'],
    'app/src/state/shared': ['channel.hpp', 'core.hpp', 'finished_capture.hpp', 'installed_note.hpp', 'quit_state.hpp', 'release.hpp',
                             'ui_event.hpp', 'update_state.hpp', 'view_requests.hpp'],
    'app/src/state/shell_inbox': ['payload_registry.hpp', 'shell_inbox.hpp', 'shell_messages.hpp'],
    'app/src/features/capture': ['capture_files.hpp', 'file_drop.hpp', 'overlay.hpp', 'overlay_win.hpp',
                                 'screenshot.hpp', 'thumbnail_click.hpp', 'thumbnail_render.hpp',
                                 'thumbnail_window.hpp'],
    'app/src/features/recording': ['frame_geometry.hpp', 'nv12.hpp', 'probe_command_win.hpp', 'probe_report.hpp',
                                   'probe_win.hpp', 'recording_control.hpp', 'recording_control_win.hpp',
                                   'sound.hpp'],
    'app/src/features/updater': ['download_check.hpp', 'install.hpp', 'leftovers.hpp', 'manifest.hpp',
                                 'release_signing.hpp', 'release_version.hpp', 'staging.hpp', 'update_check.hpp',
                                 'update_rules.hpp', 'update_services.hpp', 'update_transitions.hpp',
                                 'winhttp_client_win.hpp'],
    # The thread and pasting (shell_thread), the quit (quit_win), the ids the shell window is found and
    # asked by (shell_ids), where the engine's problems go (engine_problems) and the keys of the shortcut
    # recorder (shortcut_recorder_keys); and the rules the self-test checks.
    'app/src/features/shell': ['engine_problems.hpp', 'hotkey_registration.hpp', 'quit_win.hpp',
                               'recording_icon.hpp', 'shell_ids.hpp', 'shell_thread.hpp',
                               'shortcut_recorder_keys.hpp', 'tray_menu_model.hpp'],
    'app/src/gui/theme': ['dark_mode.hpp', 'font_atlas.hpp', 'font_fallback.hpp', 'fonts.hpp', 'glyph_sink.hpp',
                          'palette.hpp', 'points.hpp', 'styles.hpp'],
    'app/src/gui/widgets': ['controls.hpp', 'focus.hpp', 'frame_requests.hpp', 'keys.hpp', 'widget_text.hpp',
                            'tooltips.hpp'],
    'app/src/gui/host': ['gl_win.hpp', 'host_win.hpp', 'toolkit_check.hpp'],
    'app/src/gui/list': ['list_model.hpp', 'list_view.hpp', 'search.hpp', 'thumbnails.hpp'],
    'app/src/gui/update': ['update_page.hpp', 'update_status_line.hpp'],
    'app/src/gui/settings': ['settings_page.hpp', 'settings_platform.hpp', 'settings_state.hpp'],
    'app/src/gui/player': ['player_win.hpp'],
    'app/src/gui/preview': ['preview_files.hpp', 'preview_open.hpp', 'preview_rules.hpp', 'preview_snapshot.hpp',
                            'preview_window_win.hpp'],
    'app/src/gui/snapshot': ['snapshot_run.hpp', 'snapshot_steps_win.hpp'],
    'app/src/gui/app': ['gui.hpp', 'placement.hpp'],
    'app/src/entry/selftest': ['check_run.hpp', 'selftest.hpp'],
    'app/src/entry/capture_mode': ['capture_mode_win.hpp'],
    'app/src/entry/main': [],
}
ROOTS = ['core/src', 'app/src']
# Tests: core/tests/<module> tests core/src/<module>, app/tests/<layer>/<module> app/src/<layer>/<module>;
# these test folders are named otherwise, and the rest (support, e2e) test no one module.
TEST_ROOTS = ['core/tests', 'app/tests']
TESTED_BY = {'core/tests/pasteboard_win': 'core/src/pasteboard', 'app/tests/fuzz': 'app/src/gui/theme'}
SOURCE = ('.cpp', '.hpp', '.h', '.c')
HEADER = ('.hpp', '.h')
# A header only its own module may include: foo_internal.hpp, foo_internal_win.hpp.
PRIVATE_HEADER = re.compile(r'_internal(_win|_posix)?\.(hpp|h)$')


def module_of(path, rank):
    for module in rank:
        if path == module or path.startswith(module + '/'):
            return module
    return os.path.dirname(path)


def tested_module(path, rank):
    """The module a test file tests, else None (the test support, the end-to-end programs)."""
    for folder, module in TESTED_BY.items():
        if path.startswith(folder + '/'):
            return module
    for tests, src in zip(TEST_ROOTS, ROOTS):
        if path.startswith(tests + '/'):
            module = module_of(src + path[len(tests):], rank)
            return module if module in rank else None
    return None


def without_comments_and_literals(text):
    """The code alone: comments, string and character literals emptied, preprocessor lines dropped; the
    lines stay where they were."""
    def emptied(m):
        kept = '\n' * m.group(0).count('\n')
        return '""' + kept if m.group(0).startswith(('"', 'R"')) else ("''" if m.group(0).startswith("'") else ' ' + kept)
    text = re.sub(r'R"([^(\s]*)\(.*?\)\1"', emptied, text, flags=re.S)
    text = re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', emptied, text, flags=re.S)
    return re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.M)


NOT_A_NAME = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'alignas', 'alignof', 'static_assert',
              'noexcept', 'operator', 'catch', 'throw', 'new', 'delete', 'requires', '__attribute__', '__declspec'}


def function_name(statement):
    """The name a namespace-scope declaration or definition head gives a free function, else None."""
    s = ' '.join(statement.split())
    s = re.sub(r'^template\s*<[^{};]*?>\s*', '', s)
    if re.match(r'(using|typedef|friend|static|extern|namespace|struct|class|union|enum|return)\b', s):
        return None
    depth = 0
    for i, c in enumerate(s):
        if c == '<':
            depth += 1
        elif c == '>' and depth > 0 and s[i - 1] != '-':
            depth -= 1
        elif c == '=' and depth == 0:
            return None  # a variable with its value (or a lambda)
        elif c == '(' and depth == 0:
            m = re.search(r'([A-Za-z_][\w:]*)\s*$', s[:i])
            if not m or m.start() == 0:  # no type before it: a macro call
                return None
            name = m.group(1)
            if '::' in name or name in NOT_A_NAME or s[:m.start()].rstrip().endswith(('.', '->')):
                return None
            return name
    return None


def free_functions(text):
    """(declared, defined): the namespace-qualified names of free functions declared without a body
    and defined with one, outside anonymous namespaces and classes."""
    code = without_comments_and_literals(text)
    declared, defined = set(), set()
    stack = []  # one entry per open brace: a namespace's name ('' anonymous) or None for any other block
    statement = []
    for c in code:
        if c in ';{}':
            head = ''.join(statement)
            statement = []
            at_namespace_scope = all(entry is not None for entry in stack)
            named = at_namespace_scope and '' not in stack
            prefix = '::'.join(entry for entry in stack if entry and entry != 'extern "C"') if named else ''
            if c == '{':
                m = re.match(r'\s*(?:inline\s+)?namespace\s*([\w:]*)\s*$', head)
                if m:
                    stack.append(m.group(1))
                    continue
                if re.match(r'\s*extern\s*""\s*$', head):
                    stack.append('extern "C"')
                    continue
                if named:
                    name = function_name(head)
                    if name:
                        defined.add(f'{prefix}::{name}' if prefix else name)
                stack.append(None)
            elif c == '}':
                if stack:
                    stack.pop()
            elif named:
                name = function_name(head)
                if name:
                    declared.add(f'{prefix}::{name}' if prefix else name)
        else:
            statement.append(c)
    return declared, defined


TYPE_HEAD = re.compile(r'(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^{;]*)?$')
FILE_LOCAL = re.compile(r'(?:\w+\s+)*?(static|constexpr|constinit|const|thread_local)\b')


def variable_name(head):
    """The name a namespace-scope variable definition (`T name = …`, `T name{…}`, `T name[…]`) gives."""
    depth = 0
    for i, c in enumerate(head):
        if c == '<':
            depth += 1
        elif c == '>' and depth > 0:
            depth -= 1
        elif depth == 0 and c in '=[{(':
            if c == '(':
                return None
            head = head[:i]
            break
    m = re.search(r'([A-Za-z_]\w*)\s*$', head)
    return m.group(1) if m and m.start() > 0 else None


def file_local_names(text):
    """{namespace-qualified name: (line, what)} of the names a source file defines for itself at namespace
    scope: everything in an anonymous namespace, static functions and variables, constants and
    thread_locals, and the types it defines. `what` tells a `using` alias by its type, so that two
    files may say the same alias (a unity build takes that)."""
    code = without_comments_and_literals(text)
    names = {}
    stack = []  # as in free_functions
    statement, start = [], None
    parens = 0
    for i, c in enumerate(code):
        if c == '(':
            parens += 1
        elif c == ')':
            parens = max(0, parens - 1)
        if c not in ';{}' or (c == ';' and parens):
            if start is None and not c.isspace():
                start = i
            statement.append(c)
            continue
        head = ' '.join(''.join(statement).split())
        line = code.count('\n', 0, start if start is not None else i) + 1
        statement, start = [], None
        at_namespace_scope = all(entry is not None for entry in stack)
        prefix = '::'.join(entry for entry in stack if entry and entry != 'extern "C"')
        if c == '{':
            m = re.match(r'(?:inline\s+)?namespace\s*([\w:]*)$', head)
            if m:
                stack.append(m.group(1))
                continue
            if re.match(r'extern\s*""$', head):
                stack.append('extern "C"')
                continue
        if c != '}' and at_namespace_scope and head:
            anonymous = '' in stack
            bare = re.sub(r'^template\s*<[^{};]*?>\s*', '', head)
            name, what = None, 'name'
            typed = TYPE_HEAD.match(bare)
            alias = re.match(r'using\s+([A-Za-z_]\w*)\s*=\s*(.*)$', bare)
            if typed:
                name = typed.group(1) if c == '{' else None
            elif alias:
                name, what = (alias.group(1), 'using ' + alias.group(2)) if anonymous else (None, None)
            elif re.match(r'(using|typedef|friend|extern|return|namespace|static_assert|template)\b', bare):
                pass
            elif anonymous or FILE_LOCAL.match(bare):
                function = function_name(re.sub(r'^(?:(?:static|inline|constexpr)\s+)+', 'void ', bare))
                if function:
                    name = function if anonymous or re.match(r'(?:\w+\s+)*?(static|constexpr)\b', bare) else None
                else:
                    name = variable_name(bare)
            if name:
                names.setdefault(f'{prefix}::{name}' if prefix else name, (line, what))
        if c == '{':
            stack.append(None)
        elif c == '}' and stack:
            stack.pop()
    return names


def platform_of(path):
    """'win' or 'posix' for a file one build alone compiles (cmake/sources.cmake), else None."""
    name = os.path.basename(path)
    if name.endswith('_win.cpp') or '/windows/' in path:
        return 'win'
    if name.endswith('_posix.cpp'):
        return 'posix'
    return None


def unit_of(path):
    """The library or test binary whose files a unity build joins: core/src, app/src, a test folder or a
    test-support folder; None for a file that is a program of its own (end-to-end helpers, fuzz targets)."""
    parts = path.split('/')
    if '/test_backends/' in path:  # built for the tests alone, beside the library
        return path[:path.index('/test_backends/') + len('/test_backends')]
    if parts[1] == 'src':
        return '/'.join(parts[:2])
    if parts[2] in ('support',):
        return '/'.join(parts[:3])
    if parts[0] == 'core':
        return '/'.join(parts[:3])
    if parts[2] in ('e2e', 'fuzz'):
        return None
    return '/'.join(parts[:4])


def colliding_file_locals(sources):
    """Two source files of one unit that define one file-local name (but the same `using`)."""
    found = defaultdict(lambda: defaultdict(list))
    for path, text in sources.items():
        unit = unit_of(path)
        if unit is None or not path.endswith(('.cpp', '.c')):
            continue
        for name, (line, what) in file_local_names(text).items():
            found[unit][name].append((path, line, what))
    problems = []
    for unit, names in sorted(found.items()):
        for name, sites in sorted(names.items()):
            sites.sort()
            clashes = [(a, b) for i, a in enumerate(sites) for b in sites[i + 1:]
                       if {platform_of(a[0]), platform_of(b[0])} != {'win', 'posix'}
                       and not (a[2] == b[2] and a[2].startswith('using '))]
            if clashes:
                where = sorted({f'{p}:{line}' for pair in clashes for p, line, _ in pair})
                problems.append(f'{name}: a file-local name defined twice in {unit} (a unity build may join '
                                f'the files): ' + ', '.join(where))
    return problems


def shared_file_names(files, rank):
    """Two files of two modules with one name (a reader or a tool takes one for the other), and a source
    file named like a test (`*_test*`)."""
    modules_of = defaultdict(set)
    for path in files:
        modules_of[os.path.basename(path)].add(module_of(path, rank))
    problems = [f'{name}: a file name in more than one module: ' + ', '.join(sorted(modules))
                for name, modules in sorted(modules_of.items()) if len(modules) > 1]
    problems += [f'{path}: a source file named like a test' for path in sorted(files)
                 if re.search(r'_test(_win|_posix)?\.(cpp|hpp|h|c)$|_test_', os.path.basename(path))]
    return problems


# The namespace of each module's code, where it is not `tavrin` (ARCHITECTURE.md, Namespaces).
NAMESPACES = {'app/src/features/recording': 'tavrin::recording', 'app/src/gui/preview': 'tavrin::gui::preview',
              'app/src/gui/player': 'tavrin::gui::player'}
NAMESPACES.update({m: 'tavrin::gui' for m in next(ms for layer, ms in LAYERS if layer == 'gui')
                   if m not in NAMESPACES})


def namespace_of_first_test(text):
    """The namespace (anonymous ones left out) that a test file's first TEST stands in; None without one."""
    code = without_comments_and_literals(text)
    stack = []
    statement_start = 0
    for i, c in enumerate(code):
        if c == '{':
            head = code[statement_start:i]
            m = re.search(r'(?:inline\s+)?namespace\s*([\w:]*)\s*$', head)
            stack.append(m.group(1) if m else None)
            statement_start = i + 1
        elif c == '}':
            if stack:
                stack.pop()
            statement_start = i + 1
        elif c == ';':
            statement_start = i + 1
        elif c == 'T' and all(e is not None for e in stack) and re.match(r'TEST(_F|_P)?\s*\(', code[i:i + 12]) \
                and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == '_')):
            return '::'.join(e for e in stack if e)
    return None


def tests_outside_their_namespace(tests, rank):
    """Test files whose tests stand outside the namespace of the module they test (or one inside it, or
    tavrin::testing): a test is in the namespace of what it tests. A test of no code of ours (the toolkit's)
    stands in no named namespace."""
    problems = []
    for path, text in sorted(tests.items()):
        module = tested_module(path, rank)
        if module is None or not re.search(r'_test(_win|_posix)?\.cpp$', path):
            continue
        expected = NAMESPACES.get(module, 'tavrin')
        found = namespace_of_first_test(text)
        if not found:
            continue
        if found != expected and not found.startswith(expected + '::') and found != 'tavrin::testing':
            problems.append(f'{path}: its tests stand in {found or "the global namespace"}, not in {expected} '
                            f'(the namespace of {module})')
    return problems


def misnamed_tests(tests):
    """Test files named for their platform before `_test` (`x_win_test.cpp`): the platform's test files are
    `x_test_win.cpp` and `x_test_posix.cpp`."""
    return [f'{path}: a test file for one platform is named *_test_win.cpp or *_test_posix.cpp'
            for path in sorted(tests) if re.search(r'_(win|posix)_test\.cpp$', path)]


def stray_end_to_end_scripts(scripts):
    """Scripts of the program's tests that source the end-to-end library (app/tests/e2e/lib.sh) outside
    app/tests/e2e, where the build registers every script it finds. (The engine's clipboard script
    drives no program of ours: it stays with the clipboard tests.)"""
    return [f'{path}: an end-to-end script outside app/tests/e2e' for path, text in sorted(scripts.items())
            if path.startswith('app/tests/') and os.path.dirname(path) != 'app/tests/e2e' and re.search(r'^\s*(source|\.)\s.*\blib\.sh\b', text, re.M)]


def main():
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    if '--root' in sys.argv:
        top = sys.argv[sys.argv.index('--root') + 1]
    os.chdir(top)
    rank, layer_of = {}, {}
    for layer, modules in LAYERS:
        for module in modules:
            rank[module] = len(rank)
            layer_of[module] = layer
    files, tests, scripts = {}, {}, {}
    for roots, into in ((ROOTS, files), (TEST_ROOTS, tests)):
        for root in roots:
            for folder, _, names in os.walk(root):
                for name in names:
                    if name.endswith(SOURCE) or (into is tests and name.endswith('.sh')):
                        path = os.path.join(folder, name)
                        with open(path, errors='replace') as f:
                            (scripts if name.endswith('.sh') else into)[path] = f.read()

    edges = defaultdict(list)
    private_includes, past_faces, not_from_root = [], [], []
    for src, text in sorted(files.items()) + sorted(tests.items()):
        is_test = src in tests
        for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
            for base in [os.path.dirname(src)] + ROOTS:
                dst = os.path.normpath(os.path.join(base, name))
                if dst in files:
                    if not is_test and base not in ROOTS:
                        not_from_root.append(f'{src} -> {name}: written from its folder, not from the tree\'s root')
                    a = tested_module(src, rank) if is_test else module_of(src, rank)
                    b = module_of(dst, rank)
                    if '/test_backends/' in dst and '/test_backends/' not in src and not is_test:
                        past_faces.append(f'{src} -> {name}: the tests\' services, which the library never takes')
                    if a != b:
                        if not is_test:
                            edges[(a, b)].append(f'{src} -> {name}')
                        if PRIVATE_HEADER.search(dst):
                            private_includes.append(f'{src} -> {name}: a header private to {b}')
                        elif not is_test and PUBLIC.get(b) is not None and os.path.relpath(dst, b) not in PUBLIC[b]:
                            past_faces.append(f'{src} -> {name}: not a public header of {b}')
                    break

    # Free functions: where each is declared (headers) and defined (any file).
    declared_in, defined_in = defaultdict(set), defaultdict(set)
    for path, text in files.items():
        declared, defined = free_functions(text)
        if path.endswith(HEADER):
            for name in declared:
                declared_in[name].add(path)
        for name in defined:
            defined_in[name].add(path)
    cross_definitions = []
    for name, headers in sorted(declared_in.items()):
        definers = {module_of(path, rank) for path in defined_in.get(name, ())}
        for header in sorted(headers):
            owner = module_of(header, rank)
            if definers and owner not in definers:
                sources = sorted(p for p in defined_in[name])
                cross_definitions.append(f'{name}: declared in {header} ({owner}), defined in '
                                         + ', '.join(f'{p} ({module_of(p, rank)})' for p in sources))

    problems = []
    for module in sorted({m for pair in edges for m in pair}):
        if module not in rank:
            problems.append(f'{module}: a folder of no layer (add it to tools/check-layers.py)')
    for (a, b), sites in sorted(edges.items()):
        if a in rank and b in rank and rank[b] > rank[a]:
            where = 'up a layer' if layer_of[a] != layer_of[b] else 'up within its layer'
            problems.append(f'{a} -> {b} ({where}):\n    ' + '\n    '.join(sites))
    for (a, b) in sorted(edges):
        if a < b and (b, a) in edges:
            problems.append(f'{a} <-> {b} include each other')
    for module in rank:
        if module not in PUBLIC:
            problems.append(f'{module}: a module without its public headers (add it to PUBLIC)')
    if '--root' not in sys.argv:
        for module, headers in sorted(PUBLIC.items()):
            for header in headers or []:
                if os.path.join(module, header) not in files:
                    problems.append(f'{module}/{header}: named public, but there is no such header')
    problems += not_from_root
    problems += private_includes
    problems += past_faces
    problems += colliding_file_locals({**files, **tests})
    problems += stray_end_to_end_scripts(scripts)
    problems += misnamed_tests(tests)
    problems += tests_outside_their_namespace(tests, rank)
    problems += shared_file_names(files, rank)
    problems += cross_definitions

    if '--graph' in sys.argv:
        graph = defaultdict(dict)
        for (a, b), sites in edges.items():
            graph[a][b] = len(sites)
        for a in sorted(graph, key=lambda m: rank.get(m, -1)):
            targets = sorted(graph[a], key=lambda m: rank.get(m, -1))
            print(f'{a} -> ' + ', '.join(f'{b} ({graph[a][b]})' for b in targets))
        print()
    for problem in problems:
        print(problem)
    print(f'{len(files)} files, {len(edges)} module arrows, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
