#!/usr/bin/env python3
"""The include forms check_layers.py must see through, planted one at a time in a small tree of
five libraries and two programs: each form either passes or fails with the one line it names."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

HEADERS = ["foundation/matrix.h", "game/level/brick_types.h", "game/scene/scene_state.h",
           "game/shell/level_editor.h", "game/app/app.h"]
LEVEL = "game/level/brick_grid.cpp"
SCENE = "game/scene/scene_draw.cpp"
PROBE = "tools/probe/probe.cpp"  # a program with game/shell among its include folders
APP = "game/app/main.cpp"  # a program whose folder holds a library, as the game's main.cpp does
MENUS = "game/app/menus/menus.cpp"

NOWHERE = "which is no header of the project"
UPWARD = "a header of the program folder game/app, which no library may include"

# (file, planted line, None when it passes or the end of the line it fails with)
CASES = [
    (LEVEL, '#include "foundation/matrix.h"', None),
    (LEVEL, '#include "game/level/brick_types.h"', None),
    (LEVEL, '#include "brick_types.h"', None),
    (SCENE, '#include "../level/brick_types.h"', None),
    (LEVEL, '#include "game/shell/level_editor.h"', "does not list game/shell"),
    (LEVEL, '#include "../shell/level_editor.h"', "does not list game/shell"),
    (LEVEL, '#include "./game/shell/level_editor.h"', "does not list game/shell"),
    (LEVEL, '#include <game/shell/level_editor.h>', "does not list game/shell"),
    (LEVEL, '  #  include<game/shell/level_editor.h>', "does not list game/shell"),
    (SCENE, '#include "game/scene/../shell/level_editor.h"', "does not list game/shell"),
    (PROBE, '#include "level_editor.h"', "does not list game/shell"),
    (LEVEL, '#include "game/level/missing.h"', NOWHERE),
    (LEVEL, '#include "../shell/missing.h"', NOWHERE),
    (LEVEL, '#include "./missing.h"', NOWHERE),
    (LEVEL, '#include <game/missing.h>', NOWHERE),
    (LEVEL, '#include <SDL.h>', None),
    (LEVEL, '#include <vector>', None),
    (LEVEL, '#include "SDL.h"', None),
    (LEVEL, '#include_next <game/shell/level_editor.h>', "does not list game/shell"),
    (LEVEL, '#include_next "game/shell/level_editor.h"', "does not list game/shell"),
    (LEVEL, '#include_next <vector>', None),
    (APP, '#include "app.h"', None),
    (APP, '#include "game/app/menus/menus.h"', None),
    (PROBE, '#include "game/app/app.h"', None),
    (MENUS, '#include "../app.h"', UPWARD),
    (MENUS, '#include "game/app/app.h"', UPWARD),
    (LEVEL, '#include <game/app/app.h>', UPWARD),
    (LEVEL, '#  include_next <game/app/app.h>', UPWARD),
]


class IncludeForms(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        for path in HEADERS + [LEVEL, SCENE, PROBE, APP, MENUS, "game/app/menus/menus.h"]:
            self.write(path, "")
        lines = [("library", "foundation", "", self.root),
                 ("library", "game/level", "foundation", self.root),
                 ("library", "game/scene", "game/level,foundation", self.root),
                 ("library", "game/shell", "game/scene,game/level,foundation", self.root),
                 ("library", "game/app/menus", "game/scene,game/level,foundation", self.root),
                 ("program", "tools/probe", "foundation",
                  f"{self.root}/game/shell,{self.root},/usr/include"),
                 ("program", "game/app", "game/app/menus,game/scene,game/level,foundation", self.root)]
        self.map = os.path.join(self.root, "layers.map")
        with open(self.map, "w", encoding="utf-8") as table:
            for kind, folder, allowed, includes in lines:
                table.write(f"{kind}\t{folder.replace('/', '_')}\t{folder}\t{allowed}\t{includes}\n")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
        with open(os.path.join(self.root, path), "w", encoding="utf-8") as file:
            file.write(text)

    def test_each_form_passes_or_names_its_fault(self):
        for file, line, fault in CASES:
            with self.subTest(file=file, line=line):
                self.write(file, f"{line}\nint g_Planted = 1;\n")
                run = subprocess.run([sys.executable, CHECK, self.root, self.map],
                                     capture_output=True, text=True)
                self.write(file, "")
                if fault is None:
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                    continue
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertEqual(len(run.stdout.splitlines()), 1, run.stdout)
                self.assertTrue(run.stdout.startswith(f"{file}:1: includes "), run.stdout)
                self.assertTrue(run.stdout.rstrip("\n").endswith(fault), run.stdout)


if __name__ == "__main__":
    unittest.main()
