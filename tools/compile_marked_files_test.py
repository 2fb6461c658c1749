#!/usr/bin/env python3
"""compile_marked_files.py over a small source tree and a stand-in build (a Release cache made
with GCC, a compile command that only succeeds): which listed files pass, and which fail with the
line that names them."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compile_marked_files.py")
LIST = "tools/gcc_false_positive_files.txt"
MARKED = '#include "platform/gcc_false_positives.h"\nRUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wstringop-overflow")\n'


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


# A compiler that fails when asked for no optimisation, as a marked file whose mark was removed
# warns only at the build's level: a test program's command ends in -O0.
FAILS_AT_O0 = "import sys\nsys.exit('-O0' in sys.argv)\n"


def stand_in_build(build, compiled, command="true"):
    """A build folder the tool accepts, whose compile command for each file of `compiled` is `command`."""
    write(os.path.join(build, "CMakeCache.txt"), "CMAKE_BUILD_TYPE:STRING=Release\n")
    write(os.path.join(build, "CMakeFiles", "3.25.1", "CMakeCXXCompiler.cmake"), 'set(CMAKE_CXX_COMPILER_ID "GNU")\n')
    if command == FAILS_AT_O0:
        write(os.path.join(build, "compiler.py"), FAILS_AT_O0)
        command = f"{sys.executable} {os.path.join(build, 'compiler.py')} -O3 -O0"
    entries = [{"directory": build, "file": path, "command": command} for path in compiled]
    write(os.path.join(build, "compile_commands.json"), json.dumps(entries))


class ListedFiles(unittest.TestCase):
    def test_cases(self):
        # (what, the listed file is there, the build compiles it, its command, passes, the line that says so)
        cases = [
            ("compiled clean", True, True, "true", True, "game/x.cpp: no warning"),
            ("a test file's -O0 left out", True, True, FAILS_AT_O0, True, "game/x.cpp: no warning"),
            ("not compiled by this build", True, False, "true", True, "game/x.cpp: not compiled by this build; not checked"),
            ("no longer there", False, False, "true", False, f"game/x.cpp: listed in {LIST} but not there; take it off the list"),
        ]
        for what, there, compiled, command, passes, line in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as top:
                source, build = os.path.join(top, "source"), os.path.join(top, "build")
                write(os.path.join(source, LIST), "# marked files\ngame/x.cpp\n")
                listed = os.path.join(source, "game", "x.cpp")
                if there:
                    write(listed, MARKED)
                stand_in_build(build, [listed] if compiled else [], command)
                done = subprocess.run([sys.executable, TOOL, source, build, "1"], capture_output=True, text=True)
                self.assertEqual(done.returncode == 0, passes, done.stdout + done.stderr)
                self.assertIn(line + "\n", done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
