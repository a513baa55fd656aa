#!/usr/bin/env python3
"""The layering check on small trees: a clean tree passes, an upward include, a program
using the simulators, a unit on the program's shell and a circle between units or between
libraries each fail with the offending include or link."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-layers.py")


def make_tree(files):
    root = tempfile.mkdtemp(prefix="corvane-layers-")
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return root


CLEAN = {
    "platform/base/clock.h": "#pragma once\n",
    "readers/coupler/core.cpp": '#include "platform/base/clock.h"\n',
    "handheld/scan/scan.cpp": '#include "readers/coupler/core.h"\n#include "platform/base/clock.h"\n',
    "handheld/scan/tests/scan_test.cpp": '#include "sim/coupler/sim.h"\n',
    "desktop/record/record.cpp": '#include "handheld/records/tag_record.h"\n',
    # The shell on a unit, the unit on the program state; the shell's own test and a test
    # binary of a unit may use the shell.
    "handheld/program/program.h": '#include "platform/base/clock.h"\n',
    "handheld/scan/scan.h": '#include "handheld/program/program.h"\n',
    "handheld/shell/shell.cpp": '#include "handheld/scan/scan.h"\n#include "handheld/program/program.h"\n',
    "handheld/shell/tests/shell_test.cpp": '#include "handheld/shell/shell.h"\n',
    "handheld/scan/tests/road_test.cpp": '#include "handheld/shell/shell.h"\n',
    "handheld/program/CMakeLists.txt": "add_library(hh_program STATIC program.cpp)\n",
    "handheld/scan/CMakeLists.txt":
        "add_library(hh_scan STATIC scan.cpp)\n"
        "target_link_libraries(hh_scan PUBLIC hh_program  # never hh_shell\n  Qt6::Core)\n"
        "add_executable(road_test tests/road_test.cpp)\n"
        "target_link_libraries(road_test PRIVATE hh_shell)\n",
    "handheld/shell/CMakeLists.txt":
        "add_library(hh_shell STATIC shell.cpp)\n"
        "target_link_libraries(hh_shell\n  PUBLIC hh_scan\n  PRIVATE hh_program)\n",
}


class CheckLayers(unittest.TestCase):
    def run_check(self, files):
        root = make_tree(files)
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_clean_tree_passes(self):
        r = self.run_check(CLEAN)
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_each_fault_is_named(self):
        cases = [
            ("upward include", {"platform/base/files.cpp": '#include "handheld/scan/scan.h"\n'},
             "platform/base/files.cpp:1: includes handheld/scan/scan.h"),
            ("reader on a program", {"readers/s001/s001.cpp": '\n#include "desktop/main/main.h"\n'},
             "readers/s001/s001.cpp:2: includes desktop/main/main.h"),
            ("production code on a simulator", {"handheld/shell/shell.cpp": '#include "sim/coupler/sim.h"\n'},
             "handheld/shell/shell.cpp:1: includes sim/coupler/sim.h"),
            ("desktop on a handheld unit", {"desktop/main/main.cpp": '#include "handheld/scan/scan.h"\n'},
             "desktop/main/main.cpp:1: includes handheld/scan/scan.h"),
            ("circle", {"handheld/shell/shell.cpp": '#include "handheld/scan/scan.h"\n',
                        "handheld/scan/scan.h": '#include "handheld/shell/shell.h"\n'},
             "circle between units: handheld/scan -> handheld/shell -> handheld/scan"),
            ("unit on the shell", {"handheld/form/form.cpp": '#include "handheld/program/program.h"\n'
                                                             '#include "handheld/shell/shell.h"\n'},
             "handheld/form/form.cpp:2: includes handheld/shell/shell.h: handheld/shell/ is the program's top"),
            ("circle through the program state",
             {"handheld/program/program.h": '#include "handheld/scan/scan.h"\n'},
             "circle between units: handheld/program -> handheld/scan -> handheld/program"),
            ("library linking the shell",
             {"handheld/form/CMakeLists.txt": "add_library(hh_form STATIC form.cpp)\n"
                                              "target_link_libraries(hh_form PUBLIC hh_program hh_shell)\n"},
             "handheld/form/CMakeLists.txt:2: hh_form links hh_shell: handheld/shell/ is the program's top"),
            ("circle between libraries",
             {"handheld/program/CMakeLists.txt": "add_library(hh_program STATIC program.cpp)\n"
                                                 "target_link_libraries(hh_program PUBLIC hh_scan)\n"},
             "circle between libraries: hh_program -> hh_scan -> hh_program"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                r = self.run_check({**CLEAN, **extra})
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(expected, r.stdout)

    def test_this_tree_passes(self):
        r = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)


if __name__ == "__main__":
    unittest.main()
