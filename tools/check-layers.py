#!/usr/bin/env python3
"""Checks that every include points down the layers (ARCHITECTURE.md).

  tools/check-layers.py [--graph]

Reads the quoted includes of core/src and app/src, maps each file to its module (the folders listed in
LAYERS below, bottom first) and prints every include of a module that is listed higher than the including
one, and every pair of folders that include each other. Exits 1 when there is any. --graph also prints the
module-level include graph.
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
    ('entry', ['app/src/entry/selftest', 'app/src/entry/capture_test',
               'app/src/entry/main']),
]
ROOTS = ['core/src', 'app/src']
SOURCE = ('.cpp', '.hpp', '.h', '.c')


def module_of(path, rank):
    for module in rank:
        if path == module or path.startswith(module + '/'):
            return module
    return os.path.dirname(path)


def main():
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    os.chdir(top)
    rank, layer_of = {}, {}
    for layer, modules in LAYERS:
        for module in modules:
            rank[module] = len(rank)
            layer_of[module] = layer
    files = {}
    for root in ROOTS:
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith(SOURCE):
                    path = os.path.join(folder, name)
                    with open(path, errors='replace') as f:
                        files[path] = f.read()

    edges = defaultdict(list)
    for src, text in sorted(files.items()):
        for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
            for base in [os.path.dirname(src)] + ROOTS:
                dst = os.path.normpath(os.path.join(base, name))
                if dst in files:
                    a, b = module_of(src, rank), module_of(dst, rank)
                    if a != b:
                        edges[(a, b)].append(f'{src} -> {name}')
                    break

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
