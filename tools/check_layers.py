#!/usr/bin/env python3
"""Checks that every file includes only headers of the libraries its own target may call.

A library's files may include the headers of its own folder and of the libraries it lists after
DEPS in the top-level CMakeLists.txt; a program's files (tests, benchmarks, fuzz targets, tools)
those of the libraries it links, directly or through them. A header belongs to the target whose
folder is the longest one holding it (game/level/x.h to game/level, not to a library in game/),
and a target's folder is checked with those of its subfolders that no other target holds. The
table comes from the build (tools/layers.cmake writes it when the build files are generated).

An include is found as the compiler finds it: a quoted one in the including file's folder first,
then in the include folders of the targets built from the file's folder (the repository root
among them), an angle one in those include folders only; `..` and `.` are followed. What it finds
in the repository is a header of the project. An include that finds nothing passes as a system
header, unless it names a top-level folder of the project or is a quoted path relative to the
file ("./x.h", "../x.h"): that one fails, since the project has no such header.

Usage: check_layers.py SOURCE_DIR LAYER_MAP
Prints one line per include that crosses a layer it may not or finds no header, and exits 1 if
there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def read_map(path, source_dir):
    """The layer table: the folders each library and program may include, and the include folders
    (relative to source_dir, in the compiler's order) of the targets built from each folder."""
    libraries = {}  # folder -> allowed library folders
    programs = {}   # folder -> allowed library folders (union over the programs built from it)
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
    return libraries, programs, include_folders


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


def check_folder(source_dir, folder, own, allowed, library_folders, owners, include_folders, top_folders):
    faults = []
    for file in files_of(source_dir, folder, owners):
        with open(os.path.join(source_dir, file), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted = match.group(1) is not None
                name = match.group(1) if quoted else match.group(2)
                shown = f'"{name}"' if quoted else f"<{name}>"
                header = resolve(source_dir, file, name, quoted, include_folders)
                if header is None:
                    if names_project_header(name, quoted, top_folders):
                        faults.append(f"{file}:{number}: includes {shown}, which is no header of the project")
                    continue
                header_folder = owner_of(os.path.dirname(header), owners)
                if header_folder not in library_folders or header_folder == own:
                    continue
                if header_folder not in allowed:
                    found = "" if header == name else f" ({header})"
                    faults.append(f"{file}:{number}: includes {shown}{found}, "
                                  f"but its library does not list {header_folder}")
    return faults


def check(source_dir, map_path):
    """The faults of every folder the table names, one line each; None when it names no library."""
    source_dir = os.path.realpath(source_dir)
    libraries, programs, include_folders = read_map(map_path, source_dir)
    if not libraries:
        return None
    library_folders = set(libraries)
    owners = library_folders | set(programs)
    top_folders = {folder.split("/")[0] for folder in owners}
    faults = []
    for folder, allowed in sorted(libraries.items()):
        faults += check_folder(source_dir, folder, folder, allowed, library_folders, owners,
                               include_folders[folder], top_folders)
    for folder, allowed in sorted(programs.items()):
        if folder not in library_folders:
            faults += check_folder(source_dir, folder, None, allowed, library_folders, owners,
                                   include_folders[folder], top_folders)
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
        print(f"check_layers: {len(faults)} include(s) reach a library their own does not list "
              "or a header the project does not have", file=sys.stderr)
        return 1
    print(f"check_layers: {library_count} libraries and {program_count} program folders call only what they list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
