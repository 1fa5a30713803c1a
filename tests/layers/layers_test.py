#!/usr/bin/env python3
"""tools/layers on tiny trees: each fault it is there to catch is named with its file, and a clean tree
passes."""
import os
import subprocess
import sys
import tempfile
import unittest

LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "layers")
# Beside every case: a clean engine/core and game/state, so that each fault stands alone.
CLEAN = {
    "engine/core/Math.h": "#pragma once\n",
    "engine/scene/Scene.h": '#pragma once\n#include "engine/core/Math.h"\n#include <vector>\n',
    "game/state/Record.h": '#pragma once\n#include "engine/scene/Scene.h"\n',
    "game/shell/Menu.cpp": '#include "game/state/Record.h"\n#include "game/shell/Links.h"\n',
    "game/shell/Links.h.in": "#pragma once\n",
    "game/shell/CMakeLists.txt": "add_library(game_shell STATIC Menu.cpp)\n"
    "target_link_libraries(game_shell PUBLIC game_state engine_scene)\n",
    "game/state/CMakeLists.txt": "add_library(game_state STATIC)\ntarget_link_libraries(game_state PUBLIC engine_scene)\n",
    "engine/scene/CMakeLists.txt": "add_library(engine_scene STATIC)\n# links engine_ui in a comment only\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**CLEAN, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, LAYERS, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stderr


class LayersTest(unittest.TestCase):
    def test_a_clean_tree_passes_silently(self):
        self.assertEqual(run({}), (0, ""))

    def test_each_fault_is_named_with_its_file(self):
        cases = [
            ("an include of a floor above",
             {"engine/core/Low.h": '#include "engine/ui/Widget.h"\n'},
             'engine/core/Low.h: #include "engine/ui/Widget.h": engine/ui/ is above it'),
            ("an include of a module on the same floor",
             {"engine/audio/Clip.h": '#include "engine/physics/Body.h"\n'},
             'engine/audio/Clip.h: #include "engine/physics/Body.h": engine/physics/ is on its own floor'),
            ("the engine including the game",
             {"engine/render/Pass.cpp": '#include "game/portals/Portal.h"\n'},
             "engine/render/Pass.cpp: #include \"game/portals/Portal.h\": game/portals/ is above it"),
            ("a folder no floor holds",
             {"game/extras/Thing.h": "#pragma once\n"},
             "game/extras/Thing.h: game/extras/ is on no floor"),
            ("game code including the app",
             {"game/player/Gun.cpp": '#include "app/Runner.h"\n'},
             'game/player/Gun.cpp: #include "app/Runner.h": app/ sits above engine/ and game/'),
            ("a library linking one above it",
             {"game/portals/CMakeLists.txt": "add_library(game_portals STATIC)\n"
              "target_link_libraries(game_portals PUBLIC game_state\n  game_shell)\n"},
             "game/portals/CMakeLists.txt: game_portals links game_shell: game/shell/ is above it"),
            ("headers including each other",
             {"game/portals/A.h": '#include "game/portals/B.h"\n', "game/portals/B.h": '#include "game/portals/A.h"\n'},
             "headers include each other in a loop: game/portals/A.h -> game/portals/B.h -> game/portals/A.h"),
            ("a file too long",
             {"game/player/Long.cpp": "int x;\n" * 601},
             "game/player/Long.cpp: 601 lines, more than 600"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                code, err = run(files)
                self.assertEqual(code, 1)
                self.assertIn(message, err)
                self.assertEqual(len(err.splitlines()), 1, err)

    def test_six_hundred_lines_pass(self):
        self.assertEqual(run({"game/player/Full.cpp": "int x;\n" * 600}), (0, ""))


if __name__ == "__main__":
    unittest.main()
