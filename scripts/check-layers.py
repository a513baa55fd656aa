#!/usr/bin/env python3
"""Checks the include graph of the tree: every dependency points down.

  check-layers.py [ROOT]      (ROOT defaults to the top of this tree)

A unit is a folder below a top folder (platform/base, readers/s001, handheld/scan; the
window layer's parts, platform/win32/ui and the like, are units of their own). Rules:
  - platform/ includes only platform/;
  - components/ only platform/ and components/; readers/ only those and readers/;
  - launcher/ and automenu/ only platform/ and themselves;
  - the programs (handheld/, desktop/) only what lies below them, their own folder, and
    for the desktop the shared tag records (handheld/records);
  - sim/ (the simulators) is for tests: no other production code includes it;
  - a program's shell (handheld/shell) is its top: no other unit includes it, and no
    library of another unit links the shell's libraries;
  - no circle between units, and none between the libraries of the CMake files.
Tests, benchmarks and fuzz targets (tests/, bench/, fuzz/ folders) may include anything
below them and the simulators; they take no part in the circle check. Only libraries
(add_library) count in the link rules: executables and test binaries link what they like.
Exits 1 and names every offending include and link.
"""
import os
import re
import sys

TOPS = ["platform", "components", "readers", "sim", "handheld", "desktop", "launcher",
        "automenu", "tests"]
ALLOWED = {
    "platform": {"platform"},
    "components": {"platform", "components"},
    "readers": {"platform", "components", "readers"},
    "sim": {"platform", "sim", "readers"},
    "launcher": {"platform", "launcher"},
    "automenu": {"platform", "automenu"},
    "handheld": {"platform", "components", "readers", "handheld"},
    "desktop": {"platform", "components", "readers", "desktop"},
}
# Single units a program may use from another program's folder.
SHARED_UNITS = {"desktop": {"handheld/records"}}
# The unit at the top of each program: it sits on the program's units, never below one.
TOP_UNITS = {"handheld/shell"}
TEST_PARTS = {"tests", "bench", "fuzz", "testing", "demo"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
ADD_LIBRARY = re.compile(r'\badd_library\s*\(\s*([A-Za-z0-9_.+-]+)', re.I)
LINK_LIBRARIES = re.compile(r'\btarget_link_libraries\s*\(([^)]*)\)', re.I | re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                 "LINK_INTERFACE_LIBRARIES"}


def unit_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2 and parts[1] == "win32":
        return "/".join(parts[:3])
    if len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def is_test(path):
    parts = path.split("/")
    return parts[0] == "tests" or any(p in TEST_PARTS for p in parts[1:-1])


def scan(root):
    edges = []  # (file, line number, included path)
    for top in TOPS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for name in filenames:
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    if target.split("/")[0] in TOPS and "/" in target:
                        line = text.count("\n", 0, m.start()) + 1
                        edges.append((rel, line, target))
    return edges


def strip_cmake_comments(text):
    """The text with every # comment blanked (bracket comments are not used here); line
    numbers stay as they were."""
    return re.sub(r'#[^\n]*', "", text)


def scan_links(root):
    """Libraries and their links from the CMake files: ({library: (unit, file)},
    [(file, line, library, linked library)])."""
    libraries = {}
    links = []
    for top in TOPS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            if "CMakeLists.txt" not in filenames:
                continue
            full = os.path.join(dirpath, "CMakeLists.txt")
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                text = strip_cmake_comments(f.read())
            folder = os.path.dirname(rel)
            for m in ADD_LIBRARY.finditer(text):
                libraries[m.group(1)] = (unit_of(folder + "/x"), rel)
            for m in LINK_LIBRARIES.finditer(text):
                words = m.group(1).split()
                if not words:
                    continue
                line = text.count("\n", 0, m.start()) + 1
                for dep in words[1:]:
                    if dep.upper() not in LINK_KEYWORDS:
                        links.append((rel, line, words[0], dep))
    return libraries, links


def find_cycle(graph):
    """Returns one circle of units as a list, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if state.get(nxt) is None:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if state.get(node) is None:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = []
    graph = {}
    for rel, line, target in scan(root):
        src_top = rel.split("/")[0]
        dst_top = target.split("/")[0]
        src_unit, dst_unit = unit_of(rel), unit_of(target)
        if is_test(rel):
            continue
        allowed = ALLOWED.get(src_top, set())
        if dst_top not in allowed and dst_unit not in SHARED_UNITS.get(src_top, set()):
            problems.append(f"{rel}:{line}: includes {target}: {src_top}/ may not depend on {dst_top}/")
        if src_unit != dst_unit:
            graph.setdefault(src_unit, set()).add(dst_unit)
        if dst_unit in TOP_UNITS and src_unit != dst_unit:
            problems.append(f"{rel}:{line}: includes {target}: {dst_unit}/ is the program's top, "
                            "no other unit includes it")
    cycle = find_cycle(graph)
    if cycle:
        problems.append("circle between units: " + " -> ".join(cycle))

    libraries, links = scan_links(root)
    link_graph = {}
    for rel, line, lib, dep in links:
        if lib not in libraries or dep not in libraries or lib == dep:
            continue  # executables, tests and outside packages
        link_graph.setdefault(lib, set()).add(dep)
        lib_unit, dep_unit = libraries[lib][0], libraries[dep][0]
        if dep_unit in TOP_UNITS and lib_unit != dep_unit:
            problems.append(f"{rel}:{line}: {lib} links {dep}: {dep_unit}/ is the program's top, "
                            "no other unit links it")
    cycle = find_cycle(link_graph)
    if cycle:
        problems.append("circle between libraries: " + " -> ".join(cycle))
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} problem(s)")
        return 1
    print("check-layers: every dependency points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
