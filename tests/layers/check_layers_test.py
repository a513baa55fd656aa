#!/usr/bin/env python3
"""The layering check: faults planted in a scratch copy of this tree and in small trees are
each named (file, line, rule) with a failing exit; every exception of the tree is needed;
this tree passes."""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(TOP, "scripts", "check-layers.py")

spec = importlib.util.spec_from_file_location("check_layers", CHECK)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)


def write_files(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        mode = "ab" if isinstance(text, bytes) else "a"
        with open(full, mode) as f:
            f.write(text)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True,
                          timeout=60)


def copy_of_this_tree(scratch):
    """The files the check reads, copied below scratch/tree."""
    def ignore(folder, names):
        return [n for n in names if n.startswith(".") or (folder == TOP and n == "build")
                or (os.path.isfile(os.path.join(folder, n))
                    and not (n.endswith(check_layers.SOURCE_SUFFIXES) or n == "CMakeLists.txt"))]
    root = os.path.join(scratch, "tree")
    shutil.copytree(TOP, root, ignore=ignore, symlinks=True)
    return root


class PlantedInThisTree(unittest.TestCase):
    """Each fault, planted in a copy of this tree with its exceptions, fails the check."""

    def test_each_planted_fault_is_named(self):
        cases = [
            ("serial layer on a component pack",
             {"platform/serial/planted.cpp":
                           '#include "platform/base/clock.h"\n#include "platform/vcl/packs/led.h"\n'},
             "platform/serial/planted.cpp:2: includes platform/vcl/packs/led.h: the platform order "
             "puts platform/vcl/packs (level 5) above platform/serial (level 2)"),
            ("set-up on the desktop",
             {"db/setup/planted.cpp": '#include "desktop/main_window.h"\n'},
             "db/setup/planted.cpp:1: includes desktop/main_window.h: db/ may not use desktop/"),
            ("record library on a unit of the handheld",
             {"records/planted.cpp": '#include "handheld/queues/record_lines.h"\n'},
             "records/planted.cpp:1: includes handheld/queues/record_lines.h: records/ may not use handheld/"),
            ("schema check on the set-up command",
             {"schema/planted.cpp": '#include "db/setup/setup.h"\n'},
             "schema/planted.cpp:1: includes db/setup/setup.h: schema/ may not use db/"),
            ("demo device linking the set-up command",
             {"handheld/scan/CMakeLists.txt":
                           "target_link_libraries(make-demo-device PRIVATE corvane_db_setup)\n"},
             "handheld/scan/CMakeLists.txt:{n}: make-demo-device links corvane_db_setup: "
             "handheld/ may not use db/"),
            ("reader on the handheld's shell, in angle brackets",
             {"readers/coupler/planted.cpp": "#include <vector>\n#include <handheld/shell/shell.h>\n"},
             "readers/coupler/planted.cpp:2: includes handheld/shell/shell.h: readers/ may not use handheld/"),
            ("database code on a simulator",
             {"db/planted.cpp": '#include "sim/coupler/sim_device.h"\n'},
             "db/planted.cpp:1: includes sim/coupler/sim_device.h: sim/ is for tests"),
            ("coupler library linking the handheld's shell",
             {"readers/coupler/CMakeLists.txt":
                           "target_link_libraries(corvane_coupler PRIVATE corvane_handheld_shell)\n"},
             "readers/coupler/CMakeLists.txt:{n}: corvane_coupler links corvane_handheld_shell: "
             "readers/ may not use handheld/"),
            ("serial library linking the class library",
             {"platform/serial/CMakeLists.txt":
                           "set(more corvane_vcl_core)\ntarget_link_libraries(corvane_serial PUBLIC ${more})\n"},
             "platform/serial/CMakeLists.txt:{n+1}: corvane_serial links corvane_vcl_core: the platform order "
             "puts platform/vcl (level 4) above platform/serial (level 2)"),
            ("camera dialog on the download",
             {"handheld/camera/planted.cpp": '#include "handheld/download/device_lists.h"\n'},
             "handheld/camera/planted.cpp:1: includes handheld/download/device_lists.h: the handheld "
             "order puts handheld/download (level 6) above handheld/camera (level 4)"),
            ("program-wide state on the queues, in angle brackets",
             {"handheld/program/planted.h": "#pragma once\n#include <handheld/queues/record_queues.h>\n"},
             "handheld/program/planted.h:2: includes handheld/queues/record_queues.h: the handheld "
             "order puts handheld/queues (level 2) above handheld/program (level 1)"),
            ("scan on the camera beside it",
             {"handheld/scan/planted.cpp": '#include "handheld/camera/camera.h"\n'},
             "handheld/scan/planted.cpp:1: includes handheld/camera/camera.h: the handheld "
             "order puts handheld/camera (level 4) beside handheld/scan (level 4)"),
            ("reader driver linking the program-wide state",
             {"handheld/driver/CMakeLists.txt":
                           "target_link_libraries(corvane_handheld_driver PUBLIC corvane_handheld_program)\n"},
             "handheld/driver/CMakeLists.txt:{n}: corvane_handheld_driver links corvane_handheld_program: "
             "the handheld order puts handheld/program (level 1) above handheld/driver (level 0)"),
            ("platform test library given a path of the set-up",
             {"platform/odbc/CMakeLists.txt":
                           'target_compile_definitions(corvane_odbc_test_env PRIVATE\n'
                           '  SCRIPT="${CMAKE_SOURCE_DIR}/db/schema-sqlite.sql")\n'},
             "platform/odbc/CMakeLists.txt:{n}: corvane_odbc_test_env names the path "
             "db/schema-sqlite.sql: platform/ may not use db/"),
        ]
        with tempfile.TemporaryDirectory(prefix="corvane-layers-") as scratch:
            root = copy_of_this_tree(scratch)
            for name, files, expected in cases:
                with self.subTest(name):
                    saved = {}
                    for path in files:
                        full = os.path.join(root, path)
                        if os.path.exists(full):
                            with open(full) as f:
                                saved[path] = f.read()
                            n = saved[path].count("\n") + 1
                            expected = expected.replace("{n+1}", str(n + 1)).replace("{n}", str(n))
                    write_files(root, files)
                    r = run_check(root)
                    for path in files:  # the copy as it was, for the next case
                        full = os.path.join(root, path)
                        if path in saved:
                            with open(full, "w") as f:
                                f.write(saved[path])
                        else:
                            os.remove(full)
                    self.assertEqual(r.returncode, 1, r.stdout)
                    self.assertIn(expected, r.stdout)

    def test_every_exception_is_needed(self):
        # Without any one of its exceptions this tree fails, naming that very pair.
        collected = check_layers.collect(os.path.abspath(TOP))
        self.assertEqual(check_layers.judge(*collected), [])
        for key in sorted(check_layers.EXCEPTIONS):
            with self.subTest(key):
                problems = check_layers.judge(*collected, check_layers.EXCEPTIONS - {key})
                _, first, second = key
                self.assertTrue(any(first in p and second in p for p in problems), problems)

    def test_this_tree_passes(self):
        r = subprocess.run([sys.executable, CHECK], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout)


TIDY = shutil.which("clang-tidy-14") or shutil.which("clang-tidy")


@unittest.skipUnless(TIDY, "clang-tidy is not installed")
class TidyHeaderFilter(unittest.TestCase):
    """The header filter run-tidy.sh gives clang-tidy reports a finding planted in a header
    of each top folder that has a row, and none in a folder without one."""

    def test_a_finding_in_a_header_of_each_top_folder_is_reported(self):
        header_filter = subprocess.run([sys.executable, CHECK, "--header-filter"], capture_output=True,
                                       text=True, timeout=60, check=True).stdout.strip()
        folders = sorted(check_layers.LAYERS) + ["outside"]
        with tempfile.TemporaryDirectory(prefix="corvane-tidy-") as root:
            files = {f"{top}/unit/planted.h": f"#pragma once\ninline double Planted_{top}(int a) "
                                              "{ return 1.0 * (a / 2); }\n" for top in folders}
            files["main.cpp"] = "".join(f'#include "{top}/unit/planted.h"\n' for top in folders) + \
                "int main() { return 0; }\n"
            write_files(root, files)
            r = subprocess.run([TIDY, "--quiet", f"--config-file={os.path.join(TOP, '.clang-tidy')}",
                                f"--header-filter={header_filter}", "main.cpp", "--", "-std=c++20", "-I."],
                               cwd=root, capture_output=True, text=True, timeout=120)
        for top in folders:
            with self.subTest(top):
                reported = f"{top}/unit/planted.h:2:" in r.stdout and "bugprone-integer-division" in r.stdout
                self.assertEqual(reported, top != "outside", r.stdout)


CLEAN = {
    "platform/base/clock.h": "#pragma once\n",
    "platform/win32/ui/windows.h": '#include "platform/base/clock.h"\n',
    "platform/win32/testkit/testkit.h": '#include "platform/win32/ui/windows.h"\n',
    "readers/coupler/core.cpp": '#include "platform/base/clock.h"\n',
    "handheld/scan/scan.cpp": '#include "readers/coupler/core.h"\n#include <platform/base/clock.h>\n',
    # Test code may use the simulators, the test kits and its own program's shell.
    "handheld/scan/tests/scan_test.cpp": '#include "sim/coupler/sim.h"\n'
                                         '#include "platform/win32/testkit/testkit.h"\n',
    "handheld/scan/tests/road_test.cpp": '#include "handheld/shell/shell.h"\n',
    "desktop/main/main.cpp": '#include "platform/win32/ui/windows.h"\n',
    "handheld/program/program.h": '#include "platform/base/clock.h"\n',
    "handheld/scan/scan.h": '#include "handheld/program/program.h"\n',
    "handheld/shell/shell.cpp": '#include "handheld/scan/scan.h"\n#include "handheld/program/program.h"\n',
    "handheld/shell/tests/shell_test.cpp": '#include "handheld/shell/shell.h"\n',
    "tests/span/span_test.cpp": '#include "desktop/main/main.h"\n#include "handheld/shell/shell.h"\n',
    "handheld/program/CMakeLists.txt": "add_library(hh_program STATIC program.cpp)\n",
    "handheld/scan/CMakeLists.txt":
        "add_library(hh_scan STATIC scan.cpp)\n"
        "target_link_libraries(hh_scan PUBLIC hh_program  # never hh_shell\n  Qt6::Core)\n"
        "corvane_add_test(NAME road_test SOURCES tests/road_test.cpp LIBS hh_shell sim_coupler)\n",
    "handheld/shell/CMakeLists.txt":
        "add_library(hh_shell STATIC shell.cpp)\n"
        "target_link_libraries(hh_shell\n  PUBLIC hh_scan\n  PRIVATE hh_program)\n",
    "sim/coupler/CMakeLists.txt": "add_library(sim_coupler STATIC sim.cpp)\n",
}


class SmallTrees(unittest.TestCase):
    def problems_of(self, files):
        """The problems of a small tree under the rules alone (the tree's exceptions name
        files these trees do not have)."""
        with tempfile.TemporaryDirectory(prefix="corvane-layers-") as root:
            write_files(root, files)
            return check_layers.judge(*check_layers.collect(root), set())

    def test_clean_tree_passes(self):
        self.assertEqual(self.problems_of(CLEAN), [])

    def test_each_fault_is_named(self):
        cases = [
            ("upward include", {"platform/base/files.cpp": '#include "handheld/scan/scan.h"\n'},
             "platform/base/files.cpp:1: includes handheld/scan/scan.h: platform/ may not use handheld/"),
            ("reader on a program", {"readers/s001/s001.cpp": '\n#include "desktop/main/main.h"\n'},
             "readers/s001/s001.cpp:2: includes desktop/main/main.h: readers/ may not use desktop/"),
            ("production code on a simulator", {"handheld/shell/shell.cpp": '#include "sim/coupler/sim.h"\n'},
             "handheld/shell/shell.cpp:3: includes sim/coupler/sim.h: sim/ is for tests"),
            ("production code on a test kit",
             {"handheld/scan/scan.cpp": '#include "platform/win32/testkit/testkit.h"\n'},
             "handheld/scan/scan.cpp:3: includes platform/win32/testkit/testkit.h: "
             "platform/win32/testkit/ is test code"),
            ("desktop test on a handheld unit",
             {"desktop/main/tests/main_test.cpp": '#include "handheld/scan/scan.h"\n'},
             "desktop/main/tests/main_test.cpp:1: includes handheld/scan/scan.h: no program uses another program"),
            ("window layer below the kernel", {"platform/win32/kernel/kernel.cpp": '#include "platform/win32/ui/windows.h"\n'},
             "platform/win32/kernel/kernel.cpp:1: includes platform/win32/ui/windows.h: the platform order "
             "puts platform/win32/ui (level 2) above platform/win32/kernel (level 1)"),
            ("test kit out of the platform order",
             {"platform/win32/testkit/testkit.cpp": '#include "platform/vcl/db/query.h"\n'},
             "platform/win32/testkit/testkit.cpp:1: includes platform/vcl/db/query.h: the platform order"),
            ("path with ..", {"handheld/form/form.cpp": '#include "../shell/shell.h"\n'},
             "handheld/form/form.cpp:1: includes handheld/shell/shell.h: handheld/shell/ is the program's top"),
            ("circle", {"handheld/scan/scan.h": '#include "handheld/shell/shell.h"\n'},
             "circle between units: handheld/scan -> handheld/shell -> handheld/scan"),
            ("folder without a row", {"shared/records/record.cpp": '#include "platform/base/clock.h"\n'},
             "shared/: a folder with code but no row in LAYERS"),
            ("platform unit without a level", {"platform/usb/usb.cpp": "\n"},
             "platform/usb/: a platform unit without a level"),
            ("handheld unit without a level", {"handheld/usb/usb.cpp": "\n"},
             "handheld/usb/: a handheld unit without a level"),
            ("test run given a script of another program",
             {"handheld/scan/CMakeLists.txt":
                  'add_test(NAME road_script COMMAND bash ${CMAKE_SOURCE_DIR}/desktop/main/run.sh)\n'},
             "handheld/scan/CMakeLists.txt:5: handheld/scan/CMakeLists.txt names the path "
             "desktop/main/run.sh: no program uses another program"),
            ("test reading a file of the shell through a variable",
             {"handheld/form/CMakeLists.txt":
                  'set(shell_dir ${CMAKE_CURRENT_SOURCE_DIR}/../shell)\n'
                  'add_library(hh_form STATIC form.cpp)\n'
                  'target_compile_definitions(hh_form PRIVATE MENU="${shell_dir}/menu.txt")\n'},
             "handheld/form/CMakeLists.txt:3: hh_form names the path handheld/shell/menu.txt: "
             "handheld/shell/ is the program's top"),
            ("library linking the shell through a variable",
             {"handheld/form/CMakeLists.txt": "set(form_libs hh_program hh_shell)\n"
                                              "add_library(hh_form STATIC form.cpp)\n"
                                              "target_link_libraries(hh_form PUBLIC ${form_libs})\n"},
             "handheld/form/CMakeLists.txt:3: hh_form links hh_shell: handheld/shell/ is the program's top"),
            ("program linking a simulator",
             {"desktop/main/CMakeLists.txt": "add_executable(station main.cpp)\n"
                                             "target_link_libraries(station PRIVATE sim_coupler)\n"},
             "desktop/main/CMakeLists.txt:2: station links sim_coupler: sim/ is for tests"),
            ("desktop built from a handheld source",
             {"desktop/main/CMakeLists.txt": "add_executable(station main.cpp\n"
                                             "  ${CMAKE_SOURCE_DIR}/handheld/scan/scan.cpp)\n"},
             "desktop/main/CMakeLists.txt:1: station is built from handheld/scan/scan.cpp: "
             "no program uses another program"),
            ("source added to a library from the shell",
             {"handheld/form/CMakeLists.txt": "add_library(hh_form STATIC form.cpp)\n"
                                              "target_sources(hh_form PRIVATE ../shell/shell.cpp)\n"},
             "handheld/form/CMakeLists.txt:2: hh_form is built from handheld/shell/shell.cpp: "
             "handheld/shell/ is the program's top"),
            ("a folder on the include path",
             {"readers/coupler/CMakeLists.txt": "add_library(coupler STATIC core.cpp)\n"
                                                "target_include_directories(coupler PRIVATE\n"
                                                "  ${CMAKE_SOURCE_DIR}/handheld/shell)\n"},
             "readers/coupler/CMakeLists.txt:2: adds handheld/shell to the include path"),
            ("circle between libraries",
             {"handheld/program/CMakeLists.txt": "target_link_libraries(hh_program PUBLIC hh_scan)\n"},
             "circle between libraries: hh_program -> hh_scan -> hh_program"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                problems = self.problems_of({**CLEAN, **{p: CLEAN.get(p, "") + t for p, t in extra.items()}})
                self.assertIn(expected, "\n".join(problems))

    def test_stale_exception_is_named(self):
        with tempfile.TemporaryDirectory(prefix="corvane-layers-") as root:
            write_files(root, CLEAN)
            collected = check_layers.collect(root)
            stale = ("include", "desktop/main/main.cpp", "handheld/records/tag_record.h")
            problems = check_layers.judge(*collected, {stale})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("no longer matches a violation", problems[0])

    def test_hostile_files(self):
        # Bytes that are no text, a link to a device and a dangling link neither stop the
        # check nor hide an include; a build tree's generated files are not the tree's.
        with tempfile.TemporaryDirectory(prefix="corvane-layers-") as root:
            write_files(root, {**CLEAN,
                               "readers/coupler/bad.cpp": b"\xff\xfe\x00\x01\n#include \"desktop/main/main.h\"\r\n\x00",
                               "build-x/CMakeCache.txt": "",
                               "build-x/platform/base/moc.cpp": '#include "handheld/scan/scan.h"\n'})
            os.symlink("/dev/zero", os.path.join(root, "readers/coupler/zero.h"))
            os.symlink("missing.h", os.path.join(root, "readers/coupler/gone.h"))
            problems = check_layers.judge(*check_layers.collect(root), set())
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("readers/coupler/bad.cpp:2: includes desktop/main/main.h", problems[0])

    def test_root_that_is_no_folder(self):
        r = run_check(os.path.join(tempfile.gettempdir(), "corvane-layers-no-such-folder"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("is not a folder", r.stdout)


if __name__ == "__main__":
    unittest.main()
