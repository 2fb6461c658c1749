#!/usr/bin/env python3
"""Checks that no code of the game or its libraries opens a file by itself.

Every file the game reads is opened through platform/ (OpenDataFile or OpenRegularFile: a regular
file only, never waiting for a FIFO's writer, never reading a device; FreeType faces through
OpenFaceFile, which reads the file through them), every file it saves through
SavedFileBegin/SavedFileCommit, every log it adds to through OpenLogFile. A direct open by name
(fopen, open, a file stream, std::filesystem, a library's own open of a path) anywhere else is
reported, one line each, and the check exits 1. Comments and string literals do not count.

Usage: check_opens.py SOURCE_DIR
"""
import os
import re
import sys

# Folders whose files may open files themselves, and why.
EXEMPT = {
    "platform": "the opener and the saves themselves",
    "tests": "tests write their fixtures, read what the code wrote and stand FIFOs in for files",
    "fuzz": "fuzz targets hand each input to readers that take a path, through a file they write",
    "bench": "benchmarks write their inputs and read the reference libraries' fonts",
    "tools/datagen": "the build-time generator reads the committed sources and the system's font",
    "tools/headless": "the test harness writes the settings file of the folder it makes",
}

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp")

# What opens a file by name, as the code calls it.
DIRECT_OPENS = [
    re.compile(r"(?<![\w.>])(?:fopen|fopen64|freopen|freopen64|open|open64|openat|openat64|openat2|creat|creat64"
               r"|opendir|scandir)\s*\("),
    re.compile(r"\b(?:basic_)?[io]?fstream\b"),
    re.compile(r"#\s*include\s*<(?:fstream|filesystem)>"),
    re.compile(r"\bstd::filesystem\b"),
    re.compile(r"\b(?:FT_New_Face|FT_Attach_File|FT_OPEN_PATHNAME|ov_fopen|opj_stream_create_default_file_stream"
               r"|opj_stream_create_file_stream|SDL_RWFromFile|SDL_LoadBMP|SDL_LoadWAV|IMG_Load)\b"),
]


def without_comments_and_strings(text):
    """The text with comments and the insides of string and character literals blanked, line ends
    kept, so that what is left is code at its own line numbers."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == "R" and text.startswith('"', i + 1) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if open_paren < 0 or end < 0 else end + len(delimiter) + 2
            out.append('R""' + "".join(ch if ch == "\n" else " " for ch in text[i + 3:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n and text[j] == c else ""))
            i = j + 1 if j < n and text[j] == c else j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def exempt(relative):
    return any(relative == folder or relative.startswith(folder + "/") for folder in EXEMPT)


def source_files(source_dir):
    for path, folders, names in os.walk(source_dir):
        relative = os.path.relpath(path, source_dir).replace(os.sep, "/")
        # Build trees and hidden folders hold no sources of the project.
        folders[:] = sorted(f for f in folders if not f.startswith(".") and
                            not (relative == "." and f.startswith("build")) and
                            not exempt(f if relative == "." else relative + "/" + f))
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(path, name), (name if relative == "." else relative + "/" + name)


def check(source_dir):
    faults = []
    for path, relative in source_files(source_dir):
        with open(path, encoding="utf-8", errors="replace") as source:
            code = without_comments_and_strings(source.read())
        for number, line in enumerate(code.split("\n"), 1):
            for pattern in DIRECT_OPENS:
                found = pattern.search(line)
                if found:
                    faults.append("%s:%d: %s opens a file directly: read through OpenDataFile or OpenRegularFile,"
                                  " save through SavedFileBegin/SavedFileCommit, add to a log through OpenLogFile"
                                  % (relative, number, found.group(0).strip()))
                    break
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: check_opens.py SOURCE_DIR", file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
