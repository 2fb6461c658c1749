#!/usr/bin/env python3
"""The forms check_opens.py must see, planted one at a time in a small tree: each either passes or
fails with the one line that names it."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_opens.py")
sys.path.insert(0, os.path.dirname(CHECK))
import check_opens  # noqa: E402

GAME = "game/level/loader.cpp"

# (file, planted text, True when the check must fail on it)
CASES = [
    (GAME, 'FILE* f = fopen("data/x.txt", "rb");', True),
    (GAME, 'FILE* f = fopen ("data/x.txt", "rb");', True),
    (GAME, 'int d = open(path, O_RDONLY);', True),
    (GAME, 'int d = ::open(path, O_RDONLY);', True),
    (GAME, 'int d = openat(AT_FDCWD, path, O_RDONLY);', True),
    (GAME, 'DIR* d = opendir(".");', True),
    (GAME, 'freopen(path, "r", stdin);', True),
    (GAME, 'std::ifstream in(path, std::ios::binary);', True),
    (GAME, 'std::ofstream out(path);', True),
    (GAME, '#include <fstream>', True),
    (GAME, 'namespace fs = std::filesystem;', True),
    (GAME, 'FT_New_Face(library, path, 0, &face);', True),
    (GAME, 'args.flags = FT_OPEN_PATHNAME;', True),
    (GAME, 'opj_stream_t* s = opj_stream_create_default_file_stream(path, 1);', True),
    (GAME, 'ov_fopen(path, &vf);', True),
    (GAME, 'SDL_RWops* rw = SDL_RWFromFile(path, "rb");', True),
    ("models/x.h", 'inline FILE* Open(const char* p) { return fopen(p, "rb"); }', True),
    (GAME, 'gzFile z = gzopen(path, "rb");', True),
    (GAME, 'void* bytes = SDL_LoadFile(path, &size);', True),
    (GAME, 'std::filebuf buffer;\n    buffer.open(path, std::ios::in);', True),
    (GAME, 'std::basic_filebuf<char> buffer;\n    buffer.open(path, std::ios::in);', True),
    (GAME, 'FILE* f = fopen\n        (path, "rb");', True),
    (GAME, 'FILE* (*opener)(const char*, const char*) = &fopen;', True),
    (GAME, 'auto opener = fopen;', True),
    (GAME, 'int (*opener)(const char*, int, ...) = &::open;', True),
    (GAME, 'int (*opener)(const char*, int, ...) = ::open;', True),
    (GAME, 'auto opener = ::open64;', True),
    (GAME, 'int d = (open)(path, O_RDONLY);', True),
    (GAME, 'int d = ( ::open ) (path, O_RDONLY);', True),
    (GAME, '#define OPENER open', True),
    (GAME, '#  define OPEN_IT(p) ::open', True),
    (GAME, 'long d = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY);', True),
    (GAME, 'long d = syscall(__NR_open, path, O_RDONLY);', True),
    (GAME, 'FILE* p = popen("ls", "r");', True),
    (GAME, 'int d = mkstemp(name);', True),
    (GAME, "int n = 1'000; FILE* f = fopen(path, \"rb\");", True),
    (GAME, "int n = 0xFF'FF; FILE* f = fopen(path, \"rb\");", True),
    (GAME, 'FILE* f = OpenDataFile("data/x.txt", "rb");', False),
    (GAME, 'RegularFileOpen outcome; FILE* f = OpenRegularFile(path, &outcome);', False),
    (GAME, 'FILE* f = SavedFileBegin(&save, path);', False),
    (GAME, 'stream.open = true; file.Open(path); x->open(path); reopen(path);', False),
    (GAME, '// fopen(path, "rb") was here', False),
    (GAME, '/* std::ifstream in(path); */', False),
    (GAME, 'fprintf(stderr, "LoadCONFIG()fopen(%s) failed!\\n", path);', False),
    (GAME, 'const char* s = R"(fopen(x))";', False),
    (GAME, "char c = '('; int opened = 0;", False),
    (GAME, "char c = u8'('; wchar_t w = L'('; int opened = 1'000;", False),
    (GAME, 'bool open = true; opened = open; file->popen = 0; stream.fopen(path);', False),
    (GAME, 'int n = Tools::open; (reopen)(path); long d = syscall(SYS_read, 0, buffer, 1);', False),
    (GAME, '#define REOPEN(f) f.open(path)', False),
    ("platform/x.cpp", 'FILE* f = fopen(path, "rb");', False),
    ("tests/level/x_test.cpp", 'FILE* f = fopen(path, "wb");', False),
    ("fuzz/x.cpp", 'FILE* f = fopen(path, "wb");', False),
    ("tools/datagen/x.cpp", 'std::ifstream in(path);', False),
    ("build/x.cpp", 'FILE* f = fopen(path, "wb");', False),
]

# A name an exempt header declares for an opener, used in the game's code: (header text, game text,
# True when the check must fail on it).
HEADER = "platform/file_streams.h"
ALIASES = [
    ("using InputFile = std::ifstream;", "InputFile in(path);", True),
    ("typedef std::basic_ifstream<char> InputFile;", "InputFile in(path);", True),
    ("namespace files = std::filesystem;", "bool there = files::exists(path);", True),
    ("#define INPUT_FILE std::ifstream", "INPUT_FILE in(path);", True),
    ("inline auto OpenByName = ::fopen;", "FILE* f = OpenByName(path, \"rb\");", True),
    ("inline int (*OpenDescriptor)(const char*, int, ...) = &::open;", "int d = OpenDescriptor(path, 0);", True),
    ("using InputFile = std::ifstream;", "FILE* f = OpenDataFile(path, \"rb\");", False),
    ("using Bytes = std::vector<char>;", "Bytes bytes(10);", False),
    ("using InputFile = std::ifstream;", "stream.InputFile = 1; stream->InputFile = 2;", False),
]


def plant(root, file, text):
    os.makedirs(os.path.join(root, os.path.dirname(file)), exist_ok=True)
    with open(os.path.join(root, file), "w", encoding="utf-8") as source:
        source.write("// a file of the project\nvoid f()\n{\n    " + text + "\n}\n")


class OpenForms(unittest.TestCase):
    def assert_check(self, root, file, fails):
        """The check fails with the one line naming the planted line of file, or passes."""
        faults = check_opens.check(root)
        if fails:
            self.assertEqual(len(faults), 1, faults)
            self.assertTrue(faults[0].startswith(file + ":4: "), faults)
        else:
            self.assertEqual(faults, [])

    def test_forms(self):
        for file, text, fails in CASES:
            with self.subTest(file=file, text=text), tempfile.TemporaryDirectory() as root:
                plant(root, file, text)
                self.assert_check(root, file, fails)

    def test_aliases_declared_in_exempt_headers(self):
        for header, text, fails in ALIASES:
            with self.subTest(header=header, text=text), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "platform"))
                with open(os.path.join(root, HEADER), "w", encoding="utf-8") as source:
                    source.write("#pragma once\n" + header + "\n")
                plant(root, GAME, text)
                self.assert_check(root, GAME, fails)

    def test_exit_status_says_a_fault(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, GAME, 'FILE* f = OpenDataFile("data/x.txt", "rb");')
            self.assertEqual(subprocess.run([sys.executable, CHECK, root], capture_output=True).returncode, 0)
            plant(root, "sound/x.cpp", 'FILE* f = fopen("data/x.txt", "rb");')
            run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            self.assertEqual((run.returncode, len(run.stdout.splitlines())), (1, 1), run.stdout)


if __name__ == "__main__":
    unittest.main()
