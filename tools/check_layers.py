#!/usr/bin/env python3
"""Checks that every file includes only headers of the libraries its own target may call.

A library's files may include the headers of its own folder and of the libraries it lists after
DEPS in the top-level CMakeLists.txt; a program's files (tests, benchmarks, fuzz targets, tools)
those of the libraries it links, directly or through them. A header belongs to the target whose
folder is the longest one holding it (game/level/x.h to game/level, not to a library in game/),
and a target's folder is checked with those of its subfolders that no other target holds. A
header in a folder that only programs are built from (game/shell/x.h beside the game's main.cpp,
a test fixture) belongs to no library: a library that includes it reaches up into a program, and
fails, unless a program is built from the library's folder and the header's both. Programs all
stand on top, so their files may share such headers (the tests' header-only helpers). The table
comes from the build (tools/layers.cmake writes it when the build files are generated).

An include is found as the compiler finds it: a quoted one in the including file's folder first,
then in the include folders of the targets built from the file's folder (the repository root
among them), an angle one in those include folders only; `..` and `.` are followed. What it finds
in the repository is a header of the project. An include that finds nothing passes as a system
header, unless it names a top-level folder of the project or is a quoted path relative to the
file ("./x.h", "../x.h"): that one fails, since the project has no such header. `#include_next`
counts as an include and is looked for in the include folders, as an angle include is.

Usage: check_layers.py SOURCE_DIR LAYER_MAP
Prints one line per include that crosses a layer it may not or finds no header, and exits 1 if
there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include(_next)?\s*(?:"([^"]+)"|<([^>]+)>)')


def read_map(path, source_dir):
    """The layer table: the folders each library and program may include, the source folders of
    each program, and the include folders (relative to source_dir, in the compiler's order) of
    the targets built from each folder."""
    libraries = {}  # folder -> allowed library folders
    programs = {}   # folder -> allowed library folders (union over the programs built from it)
    program_sources = []  # per program, the set of folders it is built from
    include_folders = {}  # folder -> include folders inside the repository
    for line in open(path, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) not in (4, 5):
            continue
        kind, _target, folders, allowed = fields[:4]
        allowed = set(filter(None, allowed.split(",")))
        # Folders outside the repository are the system's (-isystem), searched after the project's.
        includes = [inside(source_dir, f) for f in (fields[4].split(",") if len(fields) == 5 else [])]
        includes = [f for f in includes if f is not None]
        if kind != "library":
            program_sources.append(set(filter(None, folders.split(","))))
        for folder in filter(None, folders.split(",")):
            if kind == "library":
                libraries[folder] = allowed
            else:
                programs.setdefault(folder, set()).update(allowed)
            known = include_folders.setdefault(folder, [])
            known += [f for f in includes if f not in known]
    # A program this build does not make has no include folders known: the root stands for them.
    for known in include_folders.values():
        if "" not in known:
            known.append("")
    return libraries, programs, program_sources, include_folders


def inside(source_dir, path):
    """`path` relative to the repository ('' for its root), or None when it lies outside."""
    if not path:
        return None
    relative = os.path.relpath(os.path.realpath(os.path.join(source_dir, path)), source_dir)
    if relative == os.curdir:
        return ""
    if relative == os.pardir or relative.startswith(os.pardir + os.sep):
        return None
    return relative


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


def resolve(source_dir, file, name, quoted, include_folders):
    """The header an include finds, relative to the repository; None when it finds none there.
    The file system follows `..` after the folder before it, as the compiler's open does."""
    searched = [os.path.dirname(file)] if quoted else []
    for folder in searched + include_folders:
        candidate = os.path.join(source_dir, folder, name)
        if os.path.isfile(candidate):
            return inside(source_dir, candidate)
    return None


def names_project_header(name, quoted, top_folders):
    """Whether an include that finds nothing still meant a header of the project."""
    if quoted and name.startswith(("./", "../")):
        return True
    parts = [part for part in os.path.normpath(name).split(os.sep) if part != os.curdir]
    return len(parts) > 1 and parts[0] in top_folders


def shares_a_program(folder, header_folder, program_sources):
    """Whether one program is built from both folders."""
    return any(folder in sources and header_folder in sources for sources in program_sources)


def check_folder(source_dir, folder, own, allowed, layers, include_folders, top_folders):
    """`layers`: the library folders, the folders of every target, the source folders of each
    program."""
    library_folders, owners, program_sources = layers
    faults = []
    for file in files_of(source_dir, folder, owners):
        with open(os.path.join(source_dir, file), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                next_one, quoted_name, angle_name = match.groups()
                quoted = quoted_name is not None
                name = quoted_name if quoted else angle_name
                shown = f'"{name}"' if quoted else f"<{name}>"
                # An #include_next starts past the including file's own folder.
                header = resolve(source_dir, file, name, quoted and not next_one, include_folders)
                if header is None:
                    if names_project_header(name, quoted, top_folders):
                        faults.append(f"{file}:{number}: includes {shown}, which is no header of the project")
                    continue
                header_folder = owner_of(os.path.dirname(header), owners)
                found = "" if header == name else f" ({header})"
                if header_folder is None or header_folder == own:
                    continue
                if header_folder not in library_folders:
                    if own is not None and not shares_a_program(folder, header_folder, program_sources):
                        faults.append(f"{file}:{number}: includes {shown}{found}, a header of the program "
                                      f"folder {header_folder}, which no library may include")
                    continue
                if header_folder not in allowed:
                    faults.append(f"{file}:{number}: includes {shown}{found}, "
                                  f"but its library does not list {header_folder}")
    return faults


def check(source_dir, map_path):
    """The faults of every folder the table names, one line each; None when it names no library."""
    source_dir = os.path.realpath(source_dir)
    libraries, programs, program_sources, include_folders = read_map(map_path, source_dir)
    if not libraries:
        return None
    library_folders = set(libraries)
    owners = library_folders | set(programs)
    layers = (library_folders, owners, program_sources)
    top_folders = {folder.split("/")[0] for folder in owners}
    faults = []
    for folder, allowed in sorted(libraries.items()):
        faults += check_folder(source_dir, folder, folder, allowed, layers, include_folders[folder], top_folders)
    for folder, allowed in sorted(programs.items()):
        if folder not in library_folders:
            faults += check_folder(source_dir, folder, None, allowed, layers, include_folders[folder], top_folders)
    return faults, len(library_folders), len(programs)


def main():
    if len(sys.argv) != 3:
        print("usage: check_layers.py SOURCE_DIR LAYER_MAP", file=sys.stderr)
        return 2
    source_dir, map_path = sys.argv[1:]
    result = check(source_dir, map_path)
    if result is None:
        print(f"check_layers: {map_path} names no library", file=sys.stderr)
        return 2
    faults, library_count, program_count = result
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) reach a library their own does not list, "
              "a program's header or a header the project does not have", file=sys.stderr)
        return 1
    print(f"check_layers: {library_count} libraries and {program_count} program folders call only what they list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
