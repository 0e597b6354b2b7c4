#!/usr/bin/env python3
"""Checks that the tree is as ARCHITECTURE.md draws it: every include points down the layers and past no
module's public face, no function is defined up the layers, a unity build joins no two files that clash,
tests sit where the build finds them, and the map's layer tables are what this prints.

  tools/check-layers.py [--graph] [--map] [--write-map] [--root DIR] [--build DIR]...

What it reads and flags, and what it can't see: tools/check-layers.md. Exits 1 when it finds anything.
"""
import fnmatch
import glob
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
# Each module's job, in a few words, as the map's tables say it (`--map`).
JOBS = {
    'core/src/base': 'Results, text, JSON, files, threads, handle owners, geometry, pictures',
    'core/src/pasteboard': 'The engine\'s clipboard: Windows\' (`windows/`), the test pasteboard, the mark',
    'core/src/history': 'The items, their files and rules, saving',
    'core/src/engine': 'Requests, events, threads, the poll step, the saver',
    'app/src/platform/version': 'Version, build and product name',
    'app/src/platform/folders': 'Data and cache folders, the instance id, logs',
    'app/src/platform/sys': 'Windows services behind portable interfaces',
    'app/src/platform/console': 'Console modes\' output',
    'app/src/platform/text': 'Unicode case mapping and folding',
    'app/src/platform/icon_art': 'The program\'s icon at any size',
    'app/src/state/prefs': 'The user\'s preferences (`Prefs`) and their file',
    'app/src/state/shortcut': 'Key names, shortcut clashes',
    'app/src/state/engine_client': 'The application\'s side of the engine: typed requests and events, the history list',
    'app/src/state/shared': '`Core`, channels, UI events, update and quit state, the preference writer',
    'app/src/state/shell_inbox': 'What any thread hands the shell window',
    'app/src/features/capture': 'Screenshots, the area overlay, the capture thumbnail',
    'app/src/features/recording': 'Screen recordings: duplication, sound, MP4',
    'app/src/features/updater': 'Update check, download, signature, install',
    'app/src/features/shell': 'Icon, menu, balloons, shortcuts, pasting, the quit',
    'app/src/gui/theme': 'Palette, styles, fonts, glyph atlas, points and pixels',
    'app/src/gui/widgets': 'Our own widgets',
    'app/src/gui/host': 'Win32 windows, the loop, GL, frame pacing',
    'app/src/gui/list': 'The history list, search, row pictures',
    'app/src/gui/update': 'The Software Update view',
    'app/src/gui/settings': 'The Settings view',
    'app/src/gui/player': 'The Preview\'s video player',
    'app/src/gui/preview': 'The Preview window and page',
    'app/src/gui/snapshot': 'Pictures of the views (`--snapshot`)',
    'app/src/gui/app': 'The App: the views\' state, window placement, the GUI loop',
    'app/src/entry/selftest': '`--self-test` mode',
    'app/src/entry/capture_mode': '`--test-capture` mode',
    'app/src/entry/main': 'Entry point, command line, start-up',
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


# An operator's name in a head (`operator==`, `operator()`, `operator new[]`, `operator bool`): what
# follows the word up to its parameter list.
OPERATOR = re.compile(r'\boperator\b\s*(\(\s*\)|[^()]*?)\s*(?=\()')


def operators_spelled_as_names(head):
    """The head with each operator's name written as one word (`operator__3d3d` for `operator==`), so
    that it is read as any function's name and its parameter list is the first one; operator_spelled
    gives the name back."""
    return OPERATOR.sub(lambda m: 'operator__' + ''.join(m.group(1).split()).encode().hex(), head)


def operator_spelled(name):
    """A name with its operators as written (`Thing::operator==`, `Thing::operator bool`)."""
    def spelled(m):
        op = bytes.fromhex(m.group(1)).decode()
        return 'operator' + (' ' if op[:1].isalpha() or op[:1] == '_' else '') + op
    return re.sub(r'\boperator__([0-9a-f]+)', spelled, name)


def function_name(statement, qualified=False, in_class=None):
    """The name a declaration or definition head gives a function, else None: at namespace scope a free
    function's (with `qualified`, also `Thing::go`, a member defined outside its class); with `in_class`
    (the class's name), a member function's declared in the class body. Operators are functions too
    (`operator==`, `Thing::operator bool`)."""
    s = operators_spelled_as_names(' '.join(statement.split()))
    s = re.sub(r'^template\s*<[^{};]*?>\s*', '', s)
    s = re.sub(r'\[\[.*?\]\]\s*', '', s)
    if in_class is not None:
        s = re.sub(r'^(?:(?:public|private|protected)\s*:\s*)+', '', s)
        s = re.sub(r'^(?:(?:static|virtual|explicit|inline|constexpr|consteval)\s+)+', '', s)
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
            before = s[:i].rstrip()
            while True:  # Thing<T>::go names Thing::go
                shorter = re.sub(r'<[^<>]*>\s*::', '::', before)
                if shorter == before:
                    break
                before = shorter
            before = re.sub(r'\s*::\s*', '::', before)
            m = re.search(r'(~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*)$', before)
            if not m or m.group(1).split('::')[-1] in NOT_A_NAME or before[:m.start()].endswith(('.', '->', '::')):
                return None
            name = m.group(1)
            parts = name.split('::')
            tors = (parts[-1].lstrip('~') == parts[-2]) if len(parts) > 1 else (parts[-1].lstrip('~') == in_class)
            conversion = parts[-1].startswith('operator__')  # `operator bool()` has no type before it
            if m.start() == 0 and not tors and not conversion:  # no type before it: a macro call
                return None
            if len(parts) > 1 and not qualified:
                return None
            return operator_spelled(name)
    return None


def free_functions(text):
    """(declared, defined): the functions declared without a body (free functions, and the member
    functions of a class at namespace scope) and defined with one at namespace scope, outside anonymous
    namespaces. `declared` maps namespace-qualified names (`tavrin::Thing::go`) to the parameter types
    of their declarations (parameter_types); `defined` holds the namespace a definition stands in, the
    name it is written with and its parameter types (`('tavrin::gui', 'Thing::go', 'int')`)."""
    code = without_comments_and_literals(text)
    declared, defined = defaultdict(set), set()
    # One entry per open brace: a namespace's name ('' anonymous), a class body ('class', its name) or
    # None for any other block.
    stack = []
    statement = []
    for c in code:
        if c not in ';{}':
            statement.append(c)
            continue
        head = ''.join(statement)
        statement = []
        namespaces = [entry for entry in stack if isinstance(entry, str)]
        classes = [entry[1] for entry in stack if isinstance(entry, tuple)]
        # Namespaces, then classes only: a class body at namespace scope (or one nested in it).
        shape_ok = None not in stack and stack[:len(namespaces)] == namespaces
        named = shape_ok and '' not in namespaces
        prefix = '::'.join(entry for entry in namespaces if entry and entry != 'extern "C"') if named else ''
        scope = '::'.join([prefix] * bool(prefix) + classes)
        if c == '{':
            m = re.match(r'\s*(?:inline\s+)?namespace\s*([\w:]*)\s*$', head)
            if m and not classes:
                stack.append(m.group(1))
                continue
            if re.match(r'\s*extern\s*""\s*$', head) and not classes:
                stack.append('extern "C"')
                continue
            typed = TYPE_HEAD.match(' '.join(re.sub(r'^\s*template\s*<[^{};]*?>', '', head).split()))
            if typed and not typed.group(0).startswith('enum'):
                stack.append(('class', typed.group(1)) if shape_ok else None)
                continue
            if named and not classes:
                name = function_name(head, qualified=True)
                if name:
                    defined.add((prefix, name, parameter_types(' '.join(head.split()))))
            stack.append(None)
        elif c == '}':
            if stack:
                stack.pop()
        elif named:
            # A function a class names its friend is its namespace's (`friend bool operator==(…);`).
            friend = re.match(r'\s*(?:(?:public|private|protected)\s*:\s*)*friend\s+(?!(?:class|struct|union)\b)(.*)$',
                              head, re.S) if classes else None
            if friend:
                name = function_name(friend.group(1))
                where = prefix
            else:
                name = function_name(head, in_class=classes[-1] if classes else None)
                where = scope
            if name and not re.search(r'\)\s*(?:const\s*)?=\s*(?:0|default|delete)\s*$', ' '.join(head.split())):
                declared[f'{where}::{name}' if where else name].add(parameter_types(' '.join(head.split())))
    return declared, defined


def defined_as(space, name, declared):
    """The function a definition written `name` in namespace `space` defines: for a qualified name
    (`Thing::go`) the innermost enclosing namespace's that something declares (as C++ looks it up),
    else `space`'s."""
    parts = space.split('::') if space else []
    if '::' not in name:  # an unqualified definition is its own namespace's function
        return '::'.join(parts + [name])
    for n in range(len(parts), -1, -1):
        full = '::'.join(parts[:n] + [name])
        if full in declared:
            return full
    return '::'.join(parts + [name])


# A type's head: `struct X`, `class Y final : public Z`, and the attributes a head may carry before the
# name (`struct [[nodiscard]] X`, `class alignas(16) Y`, `__declspec(…)`, `__attribute__((…))`).
TYPE_ATTRIBUTE = r'(?:\[\[.*?\]\]|alignas\s*\((?:[^()]|\([^()]*\))*\)|__declspec\s*\([^()]*\)|__attribute__\s*\(\(.*?\)\))'
TYPE_HEAD = re.compile(r'(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s*(?:' + TYPE_ATTRIBUTE + r'\s*)*\s'
                       r'([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^{;]*)?$')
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


def top_level_pieces(text):
    """The pieces of a comma-separated list, commas inside brackets left alone."""
    pieces, depth, piece = [], 0, ''
    for c in text + ',':
        if c in '([{<':
            depth += 1
        elif c in ')]}>':
            depth -= 1
        if c == ',' and depth == 0:
            pieces.append(piece)
            piece = ''
        else:
            piece += c
    return pieces


TYPE_WORDS = {'int', 'long', 'short', 'char', 'unsigned', 'signed', 'double', 'float', 'bool', 'void', 'auto',
              'const', 'volatile', 'wchar_t', 'char8_t', 'char16_t', 'char32_t'}


def parameter_types(head):
    """The parameter types of the function a head declares, names and default values left out, as one
    text two heads can be compared by; None when the head has no parameter list."""
    head = operators_spelled_as_names(head)
    depth, opened = 0, None
    for i, c in enumerate(head):
        if c == '<' and opened is None:
            depth += 1
        elif c == '>' and opened is None and depth > 0 and head[i - 1] != '-':
            depth -= 1
        elif c == '(' and depth == 0 and opened is None:
            opened, depth = i, 1
        elif opened is not None and c in '([{<':
            depth += 1
        elif opened is not None and c in ')]}>':
            depth -= 1
            if depth == 0 and c == ')':
                inner = head[opened + 1:i]
                break
    else:
        return None
    types = []
    for param in top_level_pieces(inner):
        param = re.split(r'=(?![=])', param, maxsplit=1)[0].strip()
        m = re.search(r'([A-Za-z_]\w*)\s*$', param)
        if m and m.group(1) not in TYPE_WORDS and re.search(r'[\w&*>\]]\s*$', param[:m.start()]):
            param = param[:m.start()]
        param = re.sub(r'\s*([^\w\s])\s*', r'\1', ' '.join(param.split()))
        types.append(param)
    return ','.join(t for t in types if t and t != 'void')


def file_local_names(text):
    """({namespace-qualified name: (line, what)}, [function]) of a source file. The names are those it
    defines for itself at namespace scope: everything in an anonymous namespace, static functions and
    variables, constants and thread_locals, the types it defines, its `using` and `typedef` aliases and
    the enumerators of its unscoped enums (named or not). `what` tells an alias by its type, so that two
    files may say the same alias (a unity build takes that). The functions are the free functions it
    defines at namespace scope: (namespace-qualified name, parameter types, whether file-local, line)."""
    code = without_comments_and_literals(text)
    names, functions = {}, []
    stack = []  # as in free_functions, and ('enum', its namespace) for an unscoped enum's body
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
        at_namespace_scope = all(isinstance(entry, str) for entry in stack)
        prefix = '::'.join(entry for entry in stack if isinstance(entry, str) and entry and entry != 'extern "C"')
        if c == '}' and stack and isinstance(stack[-1], tuple):
            for enumerator in top_level_pieces(head):
                m = re.match(r'\s*([A-Za-z_]\w*)', enumerator)
                if m:
                    names.setdefault(f'{stack[-1][1]}::{m.group(1)}' if stack[-1][1] else m.group(1), (line, 'name'))
            stack.pop()
            continue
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
            bare = re.sub(r'\[\[.*?\]\]\s*|__attribute__\s*\(\(.*?\)\)\s*', '',
                          re.sub(r'^template\s*<[^{};]*?>\s*', '', head))
            name, what = None, 'name'
            typed = TYPE_HEAD.match(bare)
            alias = c == ';' and re.match(r'using\s+([A-Za-z_]\w*)\s*=\s*(.*)$', bare)
            typedef = c == ';' and re.match(r'typedef\s+(.*?)\s*\b([A-Za-z_]\w*)\s*$', bare)
            if c == '{' and re.match(r'enum\b(?!\s+(?:class|struct)\b)', bare):
                name = typed.group(1) if typed else None
                if name:
                    names.setdefault(f'{prefix}::{name}' if prefix else name, (line, what))
                stack.append(('enum', prefix))
                continue
            if typed:
                name = typed.group(1) if c == '{' else None
            elif alias:
                name, what = alias.group(1), 'using ' + ' '.join(alias.group(2).split())
            elif typedef:
                name, what = typedef.group(2), 'using ' + ' '.join(typedef.group(1).split())
            elif re.match(r'(using|typedef|friend|extern|return|namespace|static_assert|template)\b', bare):
                pass
            else:
                local = anonymous or re.match(r'(?:\w+\s+)*?static\b', bare)
                function = function_name(re.sub(r'^(?:(?:static|inline|constexpr)\s+)+', 'void ', bare))
                if function and c == '{':
                    functions.append((f'{prefix}::{function}' if prefix else function, parameter_types(bare),
                                      bool(local), line))
                if anonymous or FILE_LOCAL.match(bare):
                    if function:
                        name = function if anonymous or re.match(r'(?:\w+\s+)*?(static|constexpr)\b', bare) else None
                        if name and re.search(r'\boperator\b', name):  # operators are told apart by their operands
                            name = f'{name}({parameter_types(bare)})'
                    else:
                        name = variable_name(bare)
            if name:
                names.setdefault(f'{prefix}::{name}' if prefix else name, (line, what))
        if c == '{':
            stack.append(None)
        elif c == '}' and stack:
            stack.pop()
    return names, functions


def platform_of(path):
    """'win' or 'posix' for a file one build alone compiles (cmake/sources.cmake), else None."""
    name = os.path.basename(path)
    if name.endswith('_win.cpp') or '/windows/' in path:
        return 'win'
    if name.endswith('_posix.cpp'):
        return 'posix'
    return None


def builds_of(path):
    """The builds that compile a file: ('win',), ('posix',) or both."""
    return (platform_of(path),) if platform_of(path) else ('win', 'posix')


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


def colliding_file_locals(sources, units=None, unbatched=frozenset()):
    """Two source files of one unit that define one file-local name (but the same alias), and a
    file-local function (static, or in an anonymous namespace) with the name and parameter types of a
    function another file of the unit defines for all (in one unit: a second definition, or a call
    that can't choose). `units` names the unit of a file unit_of can't place (a generated source); a
    file of `unbatched` (SKIP_UNITY_BUILD_INCLUSION) compiles alone, so it joins no other."""
    found = defaultdict(lambda: defaultdict(list))
    shared = defaultdict(lambda: defaultdict(list))
    local = []
    for path, text in sources.items():
        unit = (units or {}).get(path) or unit_of(path)
        if unit is None or not path.endswith(('.cpp', '.c')) or path in unbatched:
            continue
        names, functions = file_local_names(text)
        for name, (line, what) in names.items():
            found[unit][name].append((path, line, what))
        for name, types, is_local, line in functions:
            if is_local:
                local.append((unit, name, types, path, line))
            else:
                shared[unit][(name, types)].append(path)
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
    for unit, name, types, path, line in sorted(set(local)):
        others = [p for p in shared[unit].get((name, types), ())
                  if p != path and {platform_of(p), platform_of(path)} != {'win', 'posix'}]
        if others:
            problems.append(f'{name}({types}): file-local in {path}:{line}, and defined for all in '
                            + ', '.join(sorted(set(others))) + f' (one unit of {unit} may join them)')
    return problems


def generated_sources(builds, top):
    """{path: (unit, text)} of the generated sources the unity batches of build folders join to ours:
    the files a batch (CMakeFiles/<target>.dir/Unity/unity_*.cxx) includes from the build folder, each
    in the unit of the tree's files of its batch (else of its target's batches). One not made yet is
    left out; one that two build folders made, read once."""
    top = os.path.realpath(top)
    found, made = {}, set()
    for build in builds:
        build = os.path.realpath(build)

        def ours(paths):
            return [os.path.relpath(p, top) for p in paths if p.startswith(top + os.sep) and not p.startswith(build + os.sep)]
        for folder, _, names in os.walk(build):
            if os.path.basename(folder) != 'Unity':
                continue
            batches = []
            for name in sorted(names):
                if re.match(r'unity_\d+_cx*\.cx*$', name):
                    with open(os.path.join(folder, name), errors='replace') as f:
                        batches.append([os.path.realpath(p) for p in re.findall(r'^#include "([^"]+)"', f.read(), re.M)])
            target_units = {unit_of(p) for batch in batches for p in ours(batch)} - {None}
            for batch in batches:
                units = ({unit_of(p) for p in ours(batch)} - {None}) or target_units
                if len(units) != 1:
                    continue
                unit = units.pop()
                for p in batch:
                    # The same source made by two build folders is read once.
                    if p.startswith(build + os.sep) and os.path.isfile(p) and os.path.relpath(p, build) not in made:
                        made.add(os.path.relpath(p, build))
                        with open(p, errors='replace') as f:
                            found[os.path.relpath(p, top) if p.startswith(top + os.sep) else p] = (unit, f.read())
    return found


def macros_left_open(sources, units=None, unbatched=frozenset()):
    """Macros a source file of a library or a test folder (not a test-support or test_backends/ one, which
    no unity build joins, nor one a CMake file keeps out of the batches: `unbatched`,
    SKIP_UNITY_BUILD_INCLUSION) defines and doesn't #undef before its end on every way through its #if,
    #elif and #else lines: a unity build hands them to the files after it (cmake/sources.cmake: a file's
    macros end with the file). And such a file that includes a header with a macro `…_IMPLEMENTATION`
    defined (stb's way to have the header define its functions, and its own macros, which stay)."""
    problems = []
    for path, text in sorted(sources.items()):
        unit = (units or {}).get(path) or unit_of(path)
        if (not path.endswith(('.cpp', '.c')) or unit is None or unit.endswith(('/support', '/test_backends'))
                or path in unbatched):
            continue
        lines = re.sub(r'\\\n', ' ', text).split('\n')
        # The macros open on some way to here ({name: line defined}); for each #if around: the macros
        # open before it, those open at the end of each branch so far, and whether an #else came.
        open_at, branches = {}, []
        implementation = None
        for number, line in enumerate(lines, 1):
            m = re.match(r'\s*#\s*(define|undef|if|ifdef|ifndef|elif|elifdef|elifndef|else|endif|include)\b\s*(\S*)', line)
            if not m:
                continue
            word, name = m.groups()
            if word == 'define' and re.match(r'[A-Za-z_]\w*', name):
                name = re.match(r'[A-Za-z_]\w*', name).group(0)
                open_at.setdefault(name, number)
            elif word == 'undef':
                open_at.pop(name, None)
            elif word.startswith('if'):
                branches.append((dict(open_at), [], False))
            elif word.startswith(('elif', 'else')) and branches:
                before, ends, _ = branches[-1]
                ends.append(open_at)
                branches[-1] = (before, ends, word == 'else')
                open_at = dict(before)
            elif word == 'endif' and branches:
                before, ends, had_else = branches.pop()
                ends = ends + [open_at] + ([] if had_else else [before])
                open_at = {}
                for end in ends:
                    for macro, at in end.items():
                        open_at[macro] = min(at, open_at.get(macro, at))
            elif word == 'include' and implementation is None:
                implementation = next(((macro, number, name) for macro in open_at if macro.endswith('_IMPLEMENTATION')),
                                      None)
        problems += [f'{path}:{line}: {name} is defined and not #undef-ined at the end of the file (a unity build '
                     f'hands it to the next file)' for name, line in sorted(open_at.items(), key=lambda x: x[1])]
        if implementation:
            macro, line, header = implementation
            problems.append(f'{path}:{line}: includes {header} with {macro} defined, in a unity batch: the header\'s '
                            f'own macros stay open (keep the file out of the batches: SKIP_UNITY_BUILD_INCLUSION)')
    return problems


def unbatched_files(calls):
    """The files a CMake file keeps out of the unity batches (set_source_files_properties(… PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON))."""
    found = set()
    for _, here, command, args in calls:
        flat = [text for arg in args for text in arg]
        if command == 'set_source_files_properties' and 'SKIP_UNITY_BUILD_INCLUSION' in flat and 'PROPERTIES' in flat:
            found |= {tree_path(text, here) for text in flat[:flat.index('PROPERTIES')]} - {None}
    return found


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


def namespaces_of(text, tests=False):
    """The named namespaces a file opens (anonymous ones left out of each name); with `tests`, instead
    [(line, namespace)] for each TEST, TEST_F, TEST_P, TYPED_TEST of the file ('' the global namespace,
    also through an anonymous one)."""
    code = without_comments_and_literals(text)
    stack = []
    opened, found = set(), []
    statement_start = 0
    for i, c in enumerate(code):
        if c == '{':
            head = code[statement_start:i]
            m = re.search(r'(?:^|[;{}\s])(?:inline\s+)?namespace\s*([\w:]*)\s*$', head)
            stack.append(m.group(1) if m else None)
            if m and m.group(1):
                opened.add('::'.join(e for e in stack if e))
            statement_start = i + 1
        elif c == '}':
            if stack:
                stack.pop()
            statement_start = i + 1
        elif c == ';':
            statement_start = i + 1
        elif tests and c in 'TY' and all(e is not None for e in stack) \
                and re.match(r'(?:TYPED_)?TEST(_F|_P)?\s*\(', code[i:i + 20]) \
                and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == '_')):
            found.append((code.count('\n', 0, i) + 1, '::'.join(e for e in stack if e)))
    return found if tests else opened


def tests_outside_their_namespace(tests, files, rank):
    """Tests that stand outside the namespace of the module they test: each TEST of a test file stands
    in that namespace, or one inside it that no other module's sources open (`tavrin::json` for core
    base/, a test's own), or in tavrin::testing. The global namespace, also through an anonymous one,
    is outside."""
    opened_by = defaultdict(set)
    for module, space in NAMESPACES.items():
        opened_by[space].add(module)
    for path, text in files.items():
        for space in namespaces_of(text):
            opened_by[space].add(module_of(path, rank))
    problems = []
    for path, text in sorted(tests.items()):
        module = tested_module(path, rank)
        if module is None or not re.search(r'_test(_win|_posix)?\.cpp$', path):
            continue
        expected = NAMESPACES.get(module, 'tavrin')
        told = set()
        for line, found in namespaces_of(text, tests=True):
            inside = found == expected or found == 'tavrin::testing' or found.startswith('tavrin::testing::')
            if found.startswith(expected + '::'):
                parts = found.split('::')
                inside = all(module in opened_by[space] or not opened_by[space]
                             for space in ('::'.join(parts[:n]) for n in range(expected.count('::') + 2, len(parts) + 1)))
            if not inside and found not in told:
                told.add(found)
                problems.append(f'{path}:{line}: a test stands in {found or "the global namespace"}, not in '
                                f'{expected} (the namespace of {module})')
    return problems


def misnamed_tests(tests):
    """Test files named for their platform before `_test` (`x_win_test.cpp`): the platform's test files are
    `x_test_win.cpp` and `x_test_posix.cpp`."""
    return [f'{path}: a test file for one platform is named *_test_win.cpp or *_test_posix.cpp'
            for path in sorted(tests) if re.search(r'_(win|posix)_test\.cpp$', path)]


def cmake_files():
    """{path: text} of the tree's CMakeLists.txt and *.cmake files (build folders left out)."""
    found = {}
    for folder, dirs, names in os.walk('.'):
        dirs[:] = sorted(d for d in dirs if not d.startswith('.')
                         and not os.path.exists(os.path.join(folder, d, 'CMakeCache.txt')))
        for name in names:
            if name == 'CMakeLists.txt' or name.endswith('.cmake'):
                path = os.path.normpath(os.path.join(folder, name))
                with open(path, errors='replace') as f:
                    found[path] = f.read()
    return found


def cmake_code(text):
    """A CMake file's text without its comments (`#` to the end of the line outside a quoted argument,
    a bracket comment `#[[…]]` whole); the lines stay where they were."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '"':
            j = i + 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == '#':
            bracket = re.match(r'#\[(=*)\[', text[i:i + 40])
            closing = f']{bracket.group(1)}]' if bracket else '\n'
            end = text.find(closing, i + 1)
            end = len(text) if end < 0 else end + (len(closing) if bracket else 0)
            out.append('\n' * text.count('\n', i, end))
            i = end
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def cmake_arguments(call):
    """The arguments of a call's text, quotes taken off."""
    return [m.group(1) if m.group(1) is not None else m.group(2)
            for m in re.finditer(r'"((?:\\.|[^"\\])*)"|([^\s"()]+)', call)]


def expanded(arg, values, limit=64):
    """The texts an argument stands for: each ${NAME} the file gives values replaced by each of them (a
    name it gives none stays as written)."""
    texts = [arg]
    for _ in range(8):
        more, changed = [], False
        for text in texts:
            m = next((m for m in re.finditer(r'\$\{(\w+)\}', text) if m.group(1) in values), None)
            if m is None:
                more.append(text)
                continue
            changed = True
            more += [text[:m.start()] + value + text[m.end():] for value in values[m.group(1)]]
        texts = more[:limit]
        if not changed:
            break
    return texts


def globbed(pattern, recurse):
    """The files a file(GLOB) pattern (an absolute one) matches; GLOB_RECURSE looks in subfolders too."""
    folder, name = os.path.split(pattern)
    if not recurse:
        return sorted(glob.glob(pattern))
    return sorted(os.path.join(f, n) for f, _, names in os.walk(folder) for n in names if fnmatch.fnmatch(n, name))


def read_cmake(cmake):
    """[(file, its folder, command, arguments)] of every call of the tree's CMake files, in order, comments
    left out. Each argument is the list of texts it stands for: ${VAR} replaced by each value the same
    file gives VAR (set, list(APPEND), file(GLOB) and file(GLOB_RECURSE): the files they match,
    foreach: each item), ${CMAKE_SOURCE_DIR} by the tree's folder and ${CMAKE_CURRENT_SOURCE_DIR} by
    the file's (a *.cmake file's is that of the nearest CMakeLists.txt above it, which includes it),
    both absolute. Variables of other files and function parameters stay as written."""
    top = os.path.abspath('.')
    calls = []
    for path, text in sorted(cmake.items()):
        here = os.path.dirname(path)
        while here and not os.path.exists(os.path.join(here, 'CMakeLists.txt')):
            here = os.path.dirname(here)
        here = os.path.abspath(here or '.')
        code = cmake_code(text)
        found = []
        for m in re.finditer(r'(?<![\w$])(\w+)\s*\(', code):
            depth, i = 1, m.end()
            while i < len(code) and depth:
                depth += {'(': 1, ')': -1}.get(code[i], 0)
                i += 1
            found.append((m.group(1).lower(), cmake_arguments(code[m.end():i - 1])))
        values = {'CMAKE_SOURCE_DIR': [top], 'CMAKE_CURRENT_SOURCE_DIR': [here],
                  'CMAKE_CURRENT_LIST_DIR': [os.path.abspath(os.path.dirname(path) or '.')]}
        for _ in range(2):  # a second reading for what a later call gives a name an earlier one used
            for command, args in found:
                if not args:
                    continue
                items = [text for arg in args[1:] for text in expanded(arg, values)]
                name, given = args[0], None
                if command == 'set':
                    given = [t for t in items[:next((n for n, t in enumerate(items) if t in ('CACHE', 'PARENT_SCOPE')),
                                                    len(items))]] or ['']
                elif command == 'list' and args[0] == 'APPEND' and len(args) > 1:
                    name, given = args[1], [text for arg in args[2:] for text in expanded(arg, values)]
                elif command == 'file' and args[0] in ('GLOB', 'GLOB_RECURSE') and len(args) > 2:
                    name = args[1]
                    given = [f for arg in args[2:] for text in expanded(arg, values)
                             if text not in ('CONFIGURE_DEPENDS', 'FOLLOW_SYMLINKS') and '$' not in text
                             for f in globbed(os.path.join(here, text), args[0] == 'GLOB_RECURSE')]
                elif command == 'foreach':
                    if items[:1] == ['IN']:
                        kind = None
                        given = []
                        for text in items[1:]:
                            if text in ('LISTS', 'ITEMS'):
                                kind = text
                            elif kind == 'LISTS':
                                given += values.get(text, [])
                            else:
                                given.append(text)
                    elif items[:1] != ['RANGE']:
                        given = items
                if given is not None and re.fullmatch(r'\w+', name):
                    known = values.setdefault(name, [])
                    known += [t for t in given if t not in known]
        calls += [(path, here, command, [expanded(arg, values) for arg in args]) for command, args in found]
    return calls


def tree_path(text, here):
    """The path in the tree a CMake argument names (relative to the CMake file's folder `here`, or
    absolute), else None."""
    if not text or '$' in text or '\n' in text:
        return None
    full = os.path.normpath(os.path.join(here, text))
    top = os.path.abspath('.')
    return os.path.relpath(full, top) if full.startswith(top + os.sep) else None


def test_folders_built_elsewhere(calls):
    """The folders given to tavrin_tests_built_elsewhere."""
    return {tree_path(text, here) for _, here, command, args in calls if command == 'tavrin_tests_built_elsewhere'
            for arg in args[:1] for text in arg} - {None}


# The layers whose module folders below app/tests the build makes test binaries of (CMakeLists.txt).
APP_TEST_LAYERS = ['platform', 'state', 'features', 'gui', 'entry']


def tests_no_build_takes(tests, calls):
    """Source files of the tests that no build compiles: the build takes, in each folder of core/tests and
    of app/tests/<layer>, the files named *_test.cpp, *_test_win.cpp or *_test_posix.cpp (subfolders too,
    but one given to tavrin_tests_built_elsewhere), and all of a support folder; any other file must be
    named by its path in a CMakeLists.txt or *.cmake file (read_cmake: comments left out, relative to the
    file's folder, variables of that file read): a target's mention of another file of its name is not."""
    elsewhere = test_folders_built_elsewhere(calls)
    named = {tree_path(text, here) for _, here, _, args in calls for arg in args for text in arg}
    problems = []
    for path in sorted(tests):
        if not path.endswith(('.cpp', '.c', '.cc', '.cxx')):
            continue
        parts = path.split('/')
        if parts[2] == 'support':
            continue
        in_a_folder = len(parts) >= 4 if parts[0] == 'core' else (len(parts) >= 5 and parts[2] in APP_TEST_LAYERS)
        if (in_a_folder and re.search(r'_test(_win|_posix)?\.cpp$', path)
                and os.path.dirname(path) not in elsewhere):
            continue
        if path in named:
            continue
        problems.append(f'{path}: a test file no build takes (a test folder takes *_test.cpp, *_test_win.cpp and '
                        f'*_test_posix.cpp; any other file only where a CMake file names its path)')
    return problems


def stray_end_to_end_scripts(scripts, calls):
    """End-to-end scripts of the program outside app/tests/e2e, where the build registers every script it
    finds: a script of app/tests that sources the end-to-end library (app/tests/e2e/lib.sh), and any
    file of the tests' folders (core/tests, app/tests) that a CMake file's test (add_test,
    tavrin_add_wine_test) names beside the program ($<TARGET_FILE:tavrin_exe…>), in the call itself or
    through a variable of that file (read_cmake). (The engine's clipboard script sources the library but
    drives no program of ours: it stays with the clipboard tests.)"""
    handed = set()
    for _, here, command, args in calls:
        if command in ('add_test', 'tavrin_add_wine_test') and any(
                re.search(r'\$<TARGET_FILE:tavrin_exe\w*>', text) for arg in args for text in arg):
            handed |= {path for arg in args for path in (tree_path(text, here) for text in arg)
                       if path and path.startswith(tuple(root + '/' for root in TEST_ROOTS)) and os.path.isfile(path)}
    stray = {path for path, text in scripts.items()
             if path.startswith('app/tests/') and re.search(r'^\s*(source|\.)\s.*\blib\.sh\b', text, re.M)}
    return [f'{path}: an end-to-end script outside app/tests/e2e' + (': its test hands it the program' if path in handed else '')
            for path in sorted(stray | handed) if os.path.dirname(path) != 'app/tests/e2e']


# The map (ARCHITECTURE.md) holds one table per layer, printed from LAYERS, JOBS and PUBLIC between
# two marker lines; a table that differs from what the checker prints is flagged, with the command
# that writes it anew.
MAP = 'ARCHITECTURE.md'
MAP_BEGIN = '<!-- {}: tools/check-layers.py --map -->'
MAP_END = '<!-- printed table ends -->'
MAP_TABLE = re.compile(r'<!-- ([\w ]+): tools/check-layers\.py --map -->\n(.*?)' + re.escape(MAP_END), re.S)
MAP_REFRESH = 'python3 tools/check-layers.py --write-map'


def layer_table(layer):
    """The map's table of one layer: each module (bottom first), its job, its public headers and the
    modules of its layer it may include besides its own files and the layers below."""
    modules = dict(LAYERS)[layer]
    lines = ['|module|its job|public headers|may include (+ lower layers)|', '|-|-|-|-|']
    for n, module in enumerate(modules):
        headers = PUBLIC.get(module, [])
        face = ('every header but the `_internal` ones' if headers is None
                else ', '.join(f'`{h}`' for h in headers) or 'none')
        above = [f'`{os.path.basename(m)}/`' for m in modules[:n]]
        may = f'{above[0]} to {above[-1]}' if len(above) > 2 else ', '.join(above) or '-'  # the rows above
        lines.append(f'|`{os.path.basename(module)}/`|{JOBS.get(module, "")}|{face}|{may}|')
    return '\n'.join(lines)


def printed_table(layer):
    return f'{MAP_BEGIN.format(layer)}\n{layer_table(layer)}\n{MAP_END}'


def map_written_anew(text):
    """The map's text with each layer's table as the checker prints it."""
    names = [name for name, _ in LAYERS]
    return MAP_TABLE.sub(lambda m: printed_table(m.group(1)) if m.group(1) in names else m.group(0), text)


def stale_map(text):
    """The map's layer tables that differ from what the checker prints, or are missing."""
    found = {m.group(1): m.group(2).strip() for m in MAP_TABLE.finditer(text)}
    problems = []
    for layer, _ in LAYERS:
        if layer not in found:
            problems.append(f'{MAP}: no table of the {layer} layer (put the lines {MAP_BEGIN.format(layer)} and '
                            f'{MAP_END} where it goes, then run {MAP_REFRESH})')
        elif found[layer] != layer_table(layer):
            problems.append(f'{MAP}: the {layer} layer\'s table is not what the checker prints (write it anew: '
                            f'{MAP_REFRESH})')
    problems += [f'{MAP}: a table of no layer: {layer}' for layer in found if layer not in dict(LAYERS)]
    return problems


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
    if '--map' in sys.argv:
        print('\n\n'.join(printed_table(layer) for layer, _ in LAYERS))
        return 0
    if '--write-map' in sys.argv and os.path.isfile(MAP):
        with open(MAP, encoding='utf-8') as f:
            text = f.read()
        written = map_written_anew(text)
        if written != text:
            with open(MAP, 'w', encoding='utf-8') as f:
                f.write(written)
            print(f'{MAP}: the layer tables are written anew')
    files, tests, scripts = {}, {}, {}
    for roots, into in ((ROOTS, files), (TEST_ROOTS, tests)):
        for root in roots:
            for folder, _, names in os.walk(root):
                for name in names:
                    if name.endswith(SOURCE + ('.cc', '.cxx')) or (into is tests and name.endswith(('.sh', '.bash'))):
                        path = os.path.join(folder, name)
                        with open(path, errors='replace') as f:
                            (scripts if name.endswith(('.sh', '.bash')) else into)[path] = f.read()
    cmake = read_cmake(cmake_files())
    builds = [sys.argv[i + 1] for i, arg in enumerate(sys.argv[:-1]) if arg == '--build']
    if '--build' not in sys.argv:
        builds = sorted(os.path.join('build', d) for d in (os.listdir('build') if os.path.isdir('build') else [])
                        if os.path.exists(os.path.join('build', d, 'CMakeCache.txt')))
    generated = generated_sources(builds, '.')
    generated_units = {path: unit for path, (unit, _) in generated.items()}

    edges = defaultdict(list)
    private_includes, past_faces, not_from_root = [], [], []
    for src, text in sorted(files.items()) + sorted(tests.items()):
        is_test = src in tests
        for bracket, name in re.findall(r'^\s*#\s*include\s*([<"])([^">\n]+)[">]', text, re.M):
            # <...> is looked for on the include path alone, which holds both trees' roots.
            for base in ([os.path.dirname(src)] if bracket == '"' else []) + ROOTS:
                dst = os.path.normpath(os.path.join(base, name))
                if dst in files:
                    if bracket == '<':
                        not_from_root.append(f'{src} -> <{name}>: a header of ours in angle brackets, not quotes')
                        name = f'<{name}>'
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
    declared_in = defaultdict(lambda: defaultdict(set))  # name: {header: parameter types}
    declared_anywhere, definitions = set(), []
    for path, text in files.items():
        declared, defined = free_functions(text)
        if path.endswith(HEADER):
            for name, types in declared.items():
                declared_in[name][path] |= types
        declared_anywhere |= set(declared)  # a class of a source file too, for the look-up of its members
        definitions += [(path, space, name, types) for space, name, types in defined]
    defined_in = defaultdict(set)  # name: {(file, parameter types)}
    for path, space, name, types in definitions:
        defined_in[defined_as(space, name, declared_anywhere)].add((path, types))
    cross_definitions = []
    for name, headers in sorted(declared_in.items()):
        for header, types in sorted(headers.items()):
            owner = module_of(header, rank)
            own_builds = {build for path, _ in defined_in.get(name, ()) if module_of(path, rank) == owner
                          for build in builds_of(path)}
            # Another module's definition of a declaration of the header (its parameter types as written),
            # or, overloads as one, of a function the owner defines for no build that compiles it. Not for
            # operators: every type's `operator==` shares one name, so only its operands tell them apart.
            operator = re.match(r'operator\b', name.split('::')[-1]) is not None
            others = sorted({path for path, t in defined_in.get(name, ()) if module_of(path, rank) != owner
                             and (t in types or not operator and not set(builds_of(path)) <= own_builds)})
            if others:
                cross_definitions.append(f'{name}: declared in {header} ({owner}), defined in '
                                         + ', '.join(f'{p} ({module_of(p, rank)})' for p in others))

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
        if module not in JOBS:
            problems.append(f'{module}: a module without its job in the map (add it to JOBS)')
    if os.path.isfile(MAP):
        with open(MAP, encoding='utf-8') as f:
            problems += stale_map(f.read())
    for module, headers in sorted(PUBLIC.items()):
        for header in headers or []:
            if os.path.join(module, header) not in files:
                problems.append(f'{module}/{header}: named public, but there is no such header')
    problems += not_from_root
    problems += private_includes
    problems += past_faces
    batched = {**files, **tests, **{path: text for path, (_, text) in generated.items()}}
    unbatched = unbatched_files(cmake)
    problems += colliding_file_locals(batched, generated_units, unbatched)
    problems += macros_left_open(batched, generated_units, unbatched)
    problems += stray_end_to_end_scripts(scripts, cmake)
    problems += tests_no_build_takes(tests, cmake)
    problems += misnamed_tests(tests)
    problems += tests_outside_their_namespace(tests, files, rank)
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
