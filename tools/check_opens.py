#!/usr/bin/env python3
"""Checks that no code of the game or its libraries opens a file by itself.

Every file the game reads is opened through platform/ (OpenDataFile or OpenRegularFile: a regular
file only, never waiting for a FIFO's writer, never reading a device; FreeType faces through
OpenFaceFile, which reads the file through them), every file it saves through
SavedFileBegin/SavedFileCommit, every log it adds to through OpenLogFile. A direct open by name
(fopen, open, popen, mkstemp, a file stream or buffer, std::filesystem, a library's own open of a
path, a call spread over lines or through parentheses, any of them taken by address or as a pointer,
a macro that stands for one, the system call itself) anywhere else is reported, one line each, and
the check exits 1; so is a use of a name that a header of an exempt folder declares for one of them
(a type alias of a file stream, a macro, a pointer to an opener). Comments and string literals do
not count; digit separators (1'000) are no character literals.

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

# Calls that open a file (or run a command, or make a file) by name: any use of the name counts, a
# call whose "(" is on a later line or the function taken as a pointer too; only a member of that
# name (x.fopen, x->popen) is another thing.
OPENING_FUNCTIONS = ("fopen", "fopen64", "freopen", "freopen64", "openat", "openat64", "openat2", "creat", "creat64",
                     "opendir", "scandir", "popen", "mkstemp", "mkstemps", "mkostemp", "mkostemps", "gzopen",
                     "gzopen64", "ov_fopen", "FT_New_Face", "FT_Attach_File", "FT_OPEN_PATHNAME",
                     "opj_stream_create_default_file_stream", "opj_stream_create_file_stream", "SDL_RWFromFile",
                     "SDL_LoadFile", "SDL_LoadBMP", "SDL_LoadWAV", "IMG_Load")

# What opens a file by name, as the code calls it. Each is searched over the whole file, so that a
# form spread over lines is found at the line where it starts.
DIRECT_OPENS = [
    re.compile(r"(?<![\w.>])(?:%s)\b" % "|".join(OPENING_FUNCTIONS)),
    # open is also a common member and variable name: only its call or its address counts, the
    # global one (::open) as a pointer too, a call through parentheses ((open)(...)) and a macro
    # that stands for it.
    re.compile(r"(?<![\w.>])open(?:64)?\s*\(|&\s*(?:::\s*)?open(?:64)?\b|(?<![\w>:])::\s*open(?:64)?\b"),
    re.compile(r"\(\s*(?:::\s*)?open(?:64)?\s*\)\s*\("),
    re.compile(r"^[ \t]*#[ \t]*define[ \t]+\w+(?:\([^)\n]*\))?[^\n]*?(?<![\w.>])open(?:64)?\b", re.M),
    # The system calls themselves, through syscall().
    re.compile(r"\b(?:SYS|__NR)_(?:open|openat|openat2|open_by_handle_at|creat)\b"),
    re.compile(r"\b(?:basic_)?[io]?fstream\b|\b(?:basic_|w)?filebuf\b"),
    re.compile(r"#\s*include\s*<(?:fstream|filesystem)>"),
    re.compile(r"\bstd::filesystem\b"),
]


# Declarations that give an opener another name: a type alias, a namespace alias, a macro, a
# variable holding a function. (name group, what it names group)
ALIAS_DECLARATIONS = [
    (re.compile(r"\busing\s+(\w+)\s*=\s*([^;]*);"), 1, 2),
    (re.compile(r"\btypedef\s+([^;]*?)\b(\w+)\s*;"), 2, 1),
    (re.compile(r"\bnamespace\s+(\w+)\s*=\s*([^;]*);"), 1, 2),
    (re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)(?:\([^)\n]*\))?[ \t]+([^\n]*)", re.M), 1, 2),
    (re.compile(r"(\w+)\s*(?:\)\s*\([^;=]*\))?\s*=\s*(&?\s*(?:::\s*)?\w+)\s*;"), 1, 2),
]


def names_an_opener(target):
    """True when the text an alias stands for opens a file, or is one of the openers itself."""
    return (any(pattern.search(target) for pattern in DIRECT_OPENS) or
            re.fullmatch(r"&?\s*(?:::\s*)?(?:open|open64|%s)" % "|".join(OPENING_FUNCTIONS), target.strip()) is not None)


def in_number(text, i):
    """True when the quote at i is a digit separator (1'000, 0xFF'FF): the token it follows
    starts with a digit. A character literal follows an operator, a space or a prefix (u8'a')."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_.'"):
        start -= 1
    return start < i and text[start].isdigit()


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
        elif c == "'" and in_number(text, i):
            out.append(c)
            i += 1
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


def exempt_headers(source_dir):
    """The headers of the exempt folders, which the game's code may include."""
    for folder in sorted(EXEMPT):
        for path, folders, names in os.walk(os.path.join(source_dir, folder)):
            folders.sort()
            for name in sorted(names):
                if name.endswith((".h", ".hh", ".hpp")):
                    yield os.path.join(path, name)


def opener_aliases(source_dir):
    """The names that headers of the exempt folders declare for an opener."""
    names = set()
    for path in exempt_headers(source_dir):
        with open(path, encoding="utf-8", errors="replace") as source:
            code = without_comments_and_strings(source.read())
        for pattern, name, target in ALIAS_DECLARATIONS:
            for found in pattern.finditer(code):
                if names_an_opener(found.group(target)):
                    names.add(found.group(name))
    return names


def check(source_dir):
    faults = []
    patterns = list(DIRECT_OPENS)
    aliases = opener_aliases(source_dir)
    if aliases:
        patterns.append(re.compile(r"(?<![\w.>])(?:%s)\b" % "|".join(sorted(map(re.escape, aliases)))))
    for path, relative in source_files(source_dir):
        with open(path, encoding="utf-8", errors="replace") as source:
            code = without_comments_and_strings(source.read())
        found_at = {}
        for pattern in patterns:
            for found in pattern.finditer(code):
                number = code.count("\n", 0, found.start()) + 1
                found_at.setdefault(number, " ".join(found.group(0).split()))
        for number in sorted(found_at):
            faults.append("%s:%d: %s opens a file directly: read through OpenDataFile or OpenRegularFile,"
                          " save through SavedFileBegin/SavedFileCommit, add to a log through OpenLogFile"
                          % (relative, number, found_at[number]))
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
