#!/usr/bin/env python3
"""Holds the folder-to-folder #include edges of src/ to docs/include-edges.txt.

Every `#include "..."` of a file under src/ is an edge from the file's folder
(core, gfx, ui, desktop, fileman, platform, host) to the folder of the header.
The check fails, naming the file, line and include, when
  - an edge between two folders is not in the allow-list,
  - a file in gfx/ includes a shell header other than core/settings.h
    (graphics is a leaf: it reads the settings record and nothing above it),
  - a shell file includes src/host/ (the shell reaches the virtual PC only
    through src/platform/),
  - a file of src/host/ other than the program entry includes the shell.

Usage: check_includes.py PROJECT_DIR [ALLOW_LIST]
"""
import os
import re
import sys

SHELL = {"core", "gfx", "ui", "desktop", "fileman"}
FOLDERS = SHELL | {"platform", "host"}
GFX_MAY_READ = {"core/settings.h"}
PROGRAM_ENTRY = "host/main.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_allow_list(path):
    """The `from -> to  why` lines; blank lines and '#' comments are skipped."""
    edges = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            words = text.split(None, 3)
            if (len(words) < 4 or words[1] != "->" or words[0] not in FOLDERS
                    or words[2] not in FOLDERS):
                problems.append(f"{path}:{number}: expected 'from -> to  why': {text}")
                continue
            edges[(words[0], words[2])] = number
    return edges, problems


def header_folder(src, including, header):
    """The folder of the file an include names: beside the including file
    first, as the compiler looks, then from src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), header))
    if os.path.exists(beside) or "/" not in header:
        target = os.path.relpath(beside, src)
    else:
        target = header
    return target.split("/")[0], target


def includes(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if match:
                        yield path, number, line.strip(), match.group(1)


def check(src, allow_path):
    allowed, problems = read_allow_list(allow_path)
    used = set()
    for path, number, line, header in includes(src):
        relative = os.path.relpath(path, src)
        source = relative.split("/")[0]
        target, target_path = header_folder(src, path, header)
        where = f"src/{relative}:{number}: {line}"
        if source not in FOLDERS or source == target:
            continue
        edge = (source, target)
        used.add(edge)
        if source == "gfx" and target in SHELL and target_path not in GFX_MAY_READ:
            problems.append(f"{where}: graphics may read only core/settings.h of the shell")
        elif source in SHELL and target == "host":
            problems.append(f"{where}: the shell reaches the virtual PC only through platform/")
        elif source == "host" and target in SHELL and relative != PROGRAM_ENTRY:
            problems.append(f"{where}: only {PROGRAM_ENTRY} may call into the shell")
        elif edge not in allowed:
            problems.append(f"{where}: new edge {source} -> {target}; if the design needs it, "
                            f"add it with its reason to {os.path.basename(allow_path)}")
    for edge, number in sorted(allowed.items(), key=lambda item: item[1]):
        if edge not in used:
            print(f"note: {allow_path}:{number}: {edge[0]} -> {edge[1]} is no longer used")
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = sys.argv[1]
    allow_path = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "docs", "include-edges.txt")
    problems = check(os.path.join(root, "src"), allow_path)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include problem(s)")
        return 1
    print("include edges: all allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
