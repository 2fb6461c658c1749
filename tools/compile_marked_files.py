#!/usr/bin/env python3
"""Compiles each file that switches a GCC false positive off on its own, warnings as errors.

A line marked with RUVEX_GCC_FALSE_POSITIVE_BEGIN is one where GCC 12 at -O3 warns about
standard-library code it inlined there. Which lines it names depends on its inlining, and a batch
of files (RUVEX_UNITY_BUILD) inlines otherwise than one file alone: the batched build checks the
marks as it compiles, this checks each marked file as a build file by file would compile it. The
files are those of tools/gcc_false_positive_files.txt, so that a file whose only mark was removed
is still compiled, and fails; a marked file missing from the list fails too.

Each file is compiled with its target's command from the build's compile_commands.json (the
batch's command for a file of a batch), to no output, with -Werror, at the build type's level: the
test programs add -O0 after it, where GCC inlines nothing and gives none of these warnings, so a
test file compiled so would pass with its marks removed; it is compiled as a library file is. The build must be a Release
build made with GCC, and built already: the test programs' precompiled headers come from it. A
listed file the build does not compile (a benchmark in a build without them) is not checked; a
listed file that is not there fails, so the list names only files that are.

Usage: compile_marked_files.py SOURCE_DIR BUILD_DIR [JOBS]
Prints the compiler's output for every file that fails and exits 1 if any does.
"""
import concurrent.futures
import glob
import json
import os
import shlex
import subprocess
import sys

MARK = "RUVEX_GCC_FALSE_POSITIVE_BEGIN("
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx")
LIST = "tools/gcc_false_positive_files.txt"


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def made_with_gcc(build):
    for compiler in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
        with open(compiler, encoding="utf-8") as text:
            if 'set(CMAKE_CXX_COMPILER_ID "GNU")' in text.read():
                return True
    return False


def marked_files(source):
    found = []
    for folder, subfolders, names in os.walk(source):
        subfolders[:] = [d for d in subfolders if not d.startswith(("build", "."))]
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as text:
                    if MARK in text.read():
                        found.append(os.path.relpath(path, source))
    return found


def listed_files(source):
    with open(os.path.join(source, LIST), encoding="utf-8") as text:
        return [line.strip() for line in text if line.strip() and not line.startswith("#")]


def command_for(path, entries):
    """The compile command of the entry that compiles path, itself or in its batch."""
    for entry in entries:
        compiled = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if compiled == path:
            return entry
        if "/Unity/" in compiled:
            with open(compiled, encoding="utf-8") as batch:
                if path in batch.read():
                    return entry
    return None


def alone(path, entry):
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c"):
            skip = True
            continue
        if word == "-O0":
            continue
        out.append(word)
    return out + ["-Werror", "-o", os.devnull, "-c", path]


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: compile_marked_files.py SOURCE_DIR BUILD_DIR [JOBS]", file=sys.stderr)
        return 2
    source, build = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    jobs = int(sys.argv[3]) if len(sys.argv) == 4 else os.cpu_count()
    if cache_value(build, "CMAKE_BUILD_TYPE") != "Release" or not made_with_gcc(build):
        print(f"compile_marked_files: {build} is not a Release build made with GCC", file=sys.stderr)
        return 2
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        entries = json.load(commands)
    listed = listed_files(source)
    failed = False
    for name in sorted(set(marked_files(source)) - set(listed)):
        print(f"{name}: marks a GCC false positive but is not in {LIST}", file=sys.stderr)
        failed = True
    work = []
    for name in listed:
        path = os.path.realpath(os.path.join(source, name))
        if not os.path.isfile(path):
            print(f"{name}: listed in {LIST} but not there; take it off the list", file=sys.stderr)
            failed = True
            continue
        entry = command_for(path, entries)
        if entry is None:
            print(f"{name}: not compiled by this build; not checked")
            continue
        work.append((path, entry))

    def compile_one(item):
        path, entry = item
        done = subprocess.run(alone(path, entry), cwd=entry["directory"], capture_output=True, text=True)
        return path, done.returncode, done.stdout + done.stderr

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for path, code, output in pool.map(compile_one, work):
            name = os.path.relpath(path, source)
            if code != 0 or output.strip():
                print(f"== {name}: fails compiled alone at -O3 with warnings as errors\n{output}", file=sys.stderr)
                failed = True
            else:
                print(f"{name}: no warning")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
