#!/usr/bin/env python3
"""Checks that every file includes only headers of the libraries its own target may call.

A library's files may include the headers of its own folder and of the libraries it lists after
DEPS in the top-level CMakeLists.txt; a program's files (tests, benchmarks, fuzz targets, tools)
those of the libraries it links, directly or through them. A header belongs to the target whose
folder is the longest one holding it (game/level/x.h to game/level, not to a library in game/),
and a target's folder is checked with those of its subfolders that no other target holds. The
table comes from the build (tools/layers.cmake writes it at configure time).

Usage: check_layers.py SOURCE_DIR LAYER_MAP
Prints one line per include that crosses a layer it may not, and exits 1 if there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def read_map(path):
    libraries = {}  # folder -> allowed library folders
    programs = {}   # folder -> allowed library folders (union over the programs built from it)
    for line in open(path, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 4:
            continue
        kind, _target, folders, allowed = fields
        allowed = set(filter(None, allowed.split(",")))
        for folder in filter(None, folders.split(",")):
            if kind == "library":
                libraries[folder] = allowed
            else:
                programs.setdefault(folder, set()).update(allowed)
    return libraries, programs


def owner_of(folder, owners):
    """The folder of the target that holds `folder`: the longest target folder containing it."""
    while folder:
        if folder in owners:
            return folder
        folder = os.path.dirname(folder)
    return None


def files_of(source_dir, folder, owners):
    """The sources and headers of a target's folder and of its subfolders no other target holds."""
    for path, subfolders, names in os.walk(os.path.join(source_dir, folder)):
        relative = os.path.relpath(path, source_dir)
        subfolders[:] = sorted(s for s in subfolders if os.path.join(relative, s) not in owners)
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(relative, name)


def check_folder(source_dir, folder, own, allowed, library_folders, owners):
    faults = []
    for file in files_of(source_dir, folder, owners):
        with open(os.path.join(source_dir, file), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header_folder = owner_of(os.path.dirname(match.group(1)), owners)
                if header_folder not in library_folders or header_folder == own:
                    continue
                if header_folder not in allowed:
                    faults.append(f"{file}:{number}: includes {match.group(1)}, "
                                  f"but its library does not list {header_folder}")
    return faults


def main():
    if len(sys.argv) != 3:
        print("usage: check_layers.py SOURCE_DIR LAYER_MAP", file=sys.stderr)
        return 2
    source_dir, map_path = sys.argv[1:]
    libraries, programs = read_map(map_path)
    if not libraries:
        print(f"check_layers: {map_path} names no library", file=sys.stderr)
        return 2
    library_folders = set(libraries)
    owners = library_folders | set(programs)
    faults = []
    for folder, allowed in sorted(libraries.items()):
        faults += check_folder(source_dir, folder, folder, allowed, library_folders, owners)
    for folder, allowed in sorted(programs.items()):
        if folder not in library_folders:
            faults += check_folder(source_dir, folder, None, allowed, library_folders, owners)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) reach a library that is not listed", file=sys.stderr)
        return 1
    print(f"check_layers: {len(library_folders)} libraries and {len(programs)} program folders call only what they list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
