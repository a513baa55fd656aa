#!/usr/bin/env python3
"""Checks that every dependency of the tree points down: the includes of the C++ files
(quoted and in angle brackets) and the CMake files' link lines, source lists, include
paths and the other paths of the tree they name (a compile definition, a script a test runs).

  check-layers.py [ROOT]      (ROOT defaults to the top of this tree)
  check-layers.py --header-filter
                              prints the clang-tidy header filter of the tree's own headers:
                              every top folder with a row in LAYERS (scripts/run-tidy.sh)

A unit is a folder below a top folder (platform/base, readers/s001, handheld/scan; the
parts of the window layer and of the class library, platform/win32/ui or platform/vcl/db,
are units of their own); a file directly in a top folder belongs to the top folder.

Rules, for includes and links alike:
  - every top folder that holds code has a row in LAYERS and uses only the folders its
    row names: platform below components below readers below the programs; records/ (the
    tag records) and schema/ (the central database's schema check and demo lists), which
    both programs use, on platform/ only; db/ (the central database's set-up) on platform/
    and schema/; no program uses another program;
  - inside platform/ and inside handheld/ each unit has a level in ORDERS and uses only
    units of a lower level;
  - sim/ (the simulators) and test code (tests/, bench/, fuzz/, testing/ and demo/
    folders, the test kits) are for tests: production code uses neither;
  - a program's shell (handheld/shell) is its top: no other unit of production code uses it;
  - no circle between the units of production code, and none between libraries;
  - includes are written from the top of the tree: no folder's CMake file puts a folder
    of the tree on the include path.
Test code may also use the simulators, the test kits and any part of its own top folder;
tests/ (tests that span folders) may use anything. A CMake target stands in the folder
of its CMake file, or in the sub-folder there that holds its first source; a target made
by a test function or from test sources is test code.

The tree today has violations that are being moved away; each is an exact pair in
EXCEPTIONS. An exception that no longer matches anything is a problem too, so that the
list shrinks with the tree. Exits 1 and names every problem: file, line, the rule broken.
"""
import os
import re
import stat
import sys

# The folders each top folder may use, besides itself.
LAYERS = {
    "platform": set(),
    "components": {"platform"},
    "readers": {"platform", "components"},
    "records": {"platform"},  # the tag records both programs write
    "schema": {"platform"},  # the central database's schema check and demo lists
    "db": {"platform", "schema"},
    "handheld": {"platform", "components", "readers", "records", "schema"},
    "desktop": {"platform", "components", "readers", "records", "schema"},
    "launcher": {"platform"},
    "automenu": {"platform"},
    "sim": {"platform", "readers"},
    "tests": None,  # anything
}
PROGRAMS = {"handheld", "desktop", "launcher", "automenu"}

# The platform layers from the bottom up: a unit uses only units of the levels below its own.
PLATFORM_ORDER = [
    ["platform/base", "platform/text", "platform/testmain"],
    ["platform/win32/kernel", "platform/odbc"],
    ["platform/win32/ui", "platform/win32/shellexec", "platform/serial", "platform/camera"],
    ["platform/win32/com", "platform/win32/registry", "platform/win32/sound"],
    ["platform/vcl", "platform/printing", "platform/win32/testkit"],
    ["platform/vcl/db", "platform/vcl/packs", "platform/vcl/testkit"],
]
# The handheld's units from the bottom up (the README's layout table says the same in words):
# the reader driver and the ODBC connection on nothing of the handheld, the program-wide
# state and the objects it keeps on those two, each unit on the ones below it; the shell
# (TOP_UNITS) sits on all of them.
HANDHELD_ORDER = [
    ["handheld/driver", "handheld/odbc"],
    ["handheld/program"],
    ["handheld/queues"],
    ["handheld/tagio"],
    ["handheld/scan", "handheld/camera"],
    ["handheld/form", "handheld/printing", "handheld/upload"],
    ["handheld/download"],
]
# The top folders whose units keep an order of their own.
ORDERS = {"platform": PLATFORM_ORDER, "handheld": HANDHELD_ORDER}
LEVEL = {unit: level for order in ORDERS.values() for level, units in enumerate(order)
         for unit in units}

# Units that are test code as a whole: the test main and the test kits.
TEST_UNITS = {"platform/testmain", "platform/win32/testkit", "platform/vcl/testkit"}
# Folder names that hold test code wherever they are.
TEST_PARTS = {"tests", "bench", "fuzz", "testing", "demo"}
# The unit at the top of each program: it sits on the program's units, never below one.
TOP_UNITS = {"handheld/shell"}

# Violations present in the tree, each while it moves to a folder of its own. Keys:
#   ("include", file, included path)
#   ("link", target, linked library)
#   ("source", CMake file, source file of another folder)
#   ("path", CMake file, other path of the tree it names)
EXCEPTIONS = set()

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.M)
CMAKE_COMMAND = re.compile(r'\b([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(([^()]*)\)', re.S)
CMAKE_COMMENT = re.compile(r'"(?:\\.|[^"\\])*"|#[^\n]*')
VARIABLE = re.compile(r'\$\{([A-Za-z0-9_]+)\}')
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                 "LINK_INTERFACE_LIBRARIES", "debug", "optimized", "general"}
INCLUDE_KEYWORDS = {"SYSTEM", "BEFORE", "AFTER", "PUBLIC", "PRIVATE", "INTERFACE"}
# The tree's test functions (cmake/Corvane.cmake): NAME name SOURCES ... LIBS ..., each a
# test binary.
TEST_FUNCTIONS = {"corvane_add_test", "corvane_add_db_test", "corvane_add_fuzzer"}
# What the top of the source tree expands to in a CMake file.
TOP_MARK = "<top>"
# Commands whose first word names the target the rest is for.
TARGET_COMMANDS = {"set_target_properties", "add_dependencies", "add_custom_target"}
# A path below the top of the tree inside a CMake word, the top itself left out.
TREE_PATH = re.compile(re.escape(TOP_MARK) + r'/([^\s"\';,)<>$]+)')
# Commands that name paths without using them: conditions, sub-folders, messages.
NO_USE_COMMANDS = {"set", "if", "elseif", "else", "endif", "while", "endwhile", "foreach",
                   "endforeach", "add_subdirectory", "message", "option"}
TEST_FUNCTION_KEYWORDS = {"NAME", "SOURCES", "LIBS", "LABELS", "ENV", "PROPERTIES", "QT",
                          "POSTGRES"}


def unit_of(path):
    parts = path.split("/")
    if (parts[0] == "platform" and len(parts) > 3 and parts[1] in ("win32", "vcl")
            and parts[2] not in TEST_PARTS):
        return "/".join(parts[:3])
    if len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def top_of(path):
    return path.split("/")[0]


def is_test(path):
    parts = path.split("/")
    return (parts[0] == "tests" or unit_of(path) in TEST_UNITS
            or any(p in TEST_PARTS for p in parts[1:-1]))


def normalize(path):
    """A path relative to the root without . and .. parts, or None when it leaves the root."""
    parts = []
    for p in path.replace("\\", "/").split("/"):
        if p in ("", "."):
            continue
        if p == "..":
            if not parts:
                return None
            parts.pop()
        else:
            parts.append(p)
    return "/".join(parts) if parts else None


def broken_rule(src, src_test, dst, dst_test):
    """The rule that a use of dst (a path in the tree) from src breaks, or None."""
    src_unit, dst_unit = unit_of(src), unit_of(dst)
    src_top, dst_top = top_of(src), top_of(dst)
    if src_unit == dst_unit or src_top == "tests":
        return None
    if dst_top not in LAYERS:
        return None  # reported once as a folder without a row
    if dst_top == "sim" and not src_test and src_top != "sim":
        return "sim/ is for tests: production code does not use the simulators"
    if dst_test and not src_test:
        return f"{dst_unit}/ is test code: production code does not use it"
    # The test kits are libraries: they keep the platform order like the units they serve.
    ordered = not src_test or src_unit in TEST_UNITS
    if src_test and (dst_top == "sim" or dst_unit in TEST_UNITS
                     or (dst_top == src_top and not ordered)):
        return None
    allowed = LAYERS.get(src_top)
    if dst_top != src_top and allowed is not None and dst_top not in allowed:
        if src_top in PROGRAMS and dst_top in PROGRAMS:
            return f"no program uses another program: {src_top}/ may not use {dst_top}/"
        return f"{src_top}/ may not use {dst_top}/ (it uses only {', '.join(sorted(allowed)) or 'itself'})"
    if src_top == dst_top and src_top in ORDERS and ordered:
        src_level, dst_level = LEVEL.get(src_unit), LEVEL.get(dst_unit)
        if src_level is not None and dst_level is not None and dst_level >= src_level:
            return (f"the {src_top} order puts {dst_unit} (level {dst_level}) "
                    f"{'beside' if dst_level == src_level else 'above'} {src_unit} (level {src_level})")
    if dst_unit in TOP_UNITS and not src_test:
        return f"{dst_unit}/ is the program's top: no other unit uses it"
    return None


def source_files(root):
    """Yields (path relative to root, full path) of every C++ file and CMake file, outside
    hidden folders and build trees."""
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".")
                             and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt"))
                             and not (dirpath == root and d == "build"))
        for name in sorted(filenames):
            if not (name.endswith(SOURCE_SUFFIXES) or name == "CMakeLists.txt"):
                continue
            full = os.path.join(dirpath, name)
            try:
                if not stat.S_ISREG(os.stat(full).st_mode):
                    continue  # a device or a link to one: nothing to read
            except OSError:
                continue  # a dangling link
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            if "/" in rel:  # the top CMakeLists.txt adds folders, it uses none
                yield rel, full


def read_text(full):
    with open(full, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def scan_includes(rel, text, tops, exists):
    """[(line, included path)] of the includes of the tree's own files."""
    found = []
    folder = os.path.dirname(rel)
    for m in INCLUDE.finditer(text):
        quoted, angled = m.group(1), m.group(2)
        target = None
        if quoted is not None:
            # A quoted include is looked up beside the file first, as the compiler does.
            beside = normalize(folder + "/" + quoted)
            if beside is not None and ("/.." in "/" + quoted or exists(beside)):
                target = beside
            else:
                target = normalize(quoted)
        else:
            target = normalize(angled)
        if target and "/" in target and top_of(target) in tops:
            found.append((line_of(text, m.start()), target))
    return found


def strip_cmake_comments(text):
    """The text with every # comment blanked (quoted strings kept); line numbers stay."""
    return CMAKE_COMMENT.sub(lambda m: m.group(0) if m.group(0).startswith('"') else "", text)


def scan_cmake(rel, text):
    """Targets, links, more sources and other paths of the tree named in one CMake file, and
    its problems: ([(line, name, kind, [sources])], [(line, target, library)],
    [(line, target, [sources])], [(line, target or None, path)], [problem]). Paths are
    relative to the root; a path named outside a target's command belongs to the CMake file.
    Variables set in the file are expanded, commands inside function bodies skipped."""
    folder = os.path.dirname(rel)
    here = TOP_MARK + "/" + folder
    variables = {"CMAKE_SOURCE_DIR": TOP_MARK, "PROJECT_SOURCE_DIR": TOP_MARK,
                 "CMAKE_CURRENT_SOURCE_DIR": here, "CMAKE_CURRENT_LIST_DIR": here}
    targets, links, more_sources, paths, problems = [], [], [], [], []
    depth = 0
    text = strip_cmake_comments(text)

    def expand(word):
        return VARIABLE.sub(lambda m: variables.get(m.group(1), m.group(0)), word)

    def words_of(args):
        words = []
        for word in args.split():
            word = word.strip('"')
            value = expand(word)
            words.extend(value.split(";") if "${" not in value else [value])
        return [w for w in words if w]

    def tree_path(word):
        if "${" in word or "$<" in word:
            return None
        if word == TOP_MARK:
            return None
        if word.startswith(TOP_MARK + "/"):
            return normalize(word[len(TOP_MARK) + 1:])
        if word.startswith("/"):
            return None  # outside the tree
        return normalize(folder + "/" + word)

    def source_path(word):
        return tree_path(word) if word.endswith(SOURCE_SUFFIXES) else None

    def named_paths(line, target, words):
        # A path from the top of the tree anywhere in a word, as in NAME="${CMAKE_SOURCE_DIR}/db"
        # of a compile definition, a script an add_test runs or a file a test reads.
        for word in words:
            for found in TREE_PATH.findall(word):
                path = normalize(found)
                if path:
                    paths.append((line, target, path))

    for m in CMAKE_COMMAND.finditer(text):
        command = m.group(1).lower()
        line = line_of(text, m.start())
        if command in ("function", "macro"):
            depth += 1
            continue
        if command in ("endfunction", "endmacro"):
            depth = max(0, depth - 1)
            continue
        if depth:
            continue
        words = words_of(m.group(2))
        if not words:
            continue
        if command == "set":
            variables[words[0]] = ";".join(words[1:])
        elif command in ("add_library", "add_executable"):
            kind = "library" if command == "add_library" else "executable"
            if len(words) > 1 and words[1] in ("ALIAS", "IMPORTED"):
                continue
            sources = [p for p in (source_path(w) for w in words[1:]) if p]
            targets.append((line, words[0], kind, sources))
        elif command in TEST_FUNCTIONS:
            args, key = {}, None
            for w in words:
                if w in TEST_FUNCTION_KEYWORDS:
                    key = w
                    args.setdefault(key, [])
                elif key:
                    args[key].append(w)
            name = (args.get("NAME") or [None])[0]
            if not name:
                continue
            sources = [p for p in (source_path(w) for w in args.get("SOURCES", [])) if p]
            targets.append((line, name, "test", sources))
            links.extend((line, name, lib) for lib in args.get("LIBS", []))
            named_paths(line, name, [w for k, ws in args.items()
                                     if k not in ("NAME", "SOURCES", "LIBS") for w in ws])
        elif command == "target_link_libraries":
            links.extend((line, words[0], lib) for lib in words[1:] if lib not in LINK_KEYWORDS)
        elif command == "target_sources":
            sources = [p for p in (source_path(w) for w in words[1:]) if p]
            more_sources.append((line, words[0], sources))
        elif command in ("include_directories", "target_include_directories"):
            # Includes are written from the top of the tree; a folder of the tree on the
            # include path would let "shell.h" name another unit's header unseen.
            folders = words[1:] if command == "target_include_directories" else words
            for path in folders:
                found = tree_path(path) if path not in INCLUDE_KEYWORDS else None
                if found:
                    problems.append(f"{rel}:{line}: adds {found} to the include path: "
                                    "includes are written from the top of the tree")
        elif command.startswith("target_") or command in TARGET_COMMANDS:
            named_paths(line, words[0], words[1:])
        elif command not in NO_USE_COMMANDS:
            named_paths(line, None, words)
    return targets, links, more_sources, paths, problems


def collect(root):
    """Every use in the tree: [(kind, file, line, key, user path, user is test, used path,
    used is test, what)] where key is the EXCEPTIONS key of the use; and the problems of
    the collection itself (folders without a row or a level)."""
    files = list(source_files(root))
    tops = {top_of(rel) for rel, _ in files if "/" in rel}
    known = set(rel for rel, _ in files)

    def exists(path):
        return path in known or os.path.isfile(os.path.join(root, path))

    uses, problems = [], []
    for top in sorted(tops):
        if top not in LAYERS:
            problems.append(f"{top}/: a folder with code but no row in LAYERS: give it its place")
    ordered_units = set()
    cmake_files = []
    for rel, full in files:
        if rel.endswith("CMakeLists.txt"):
            cmake_files.append((rel, read_text(full)))
            continue
        unit = unit_of(rel)
        if (top_of(rel) in ORDERS and rel.count("/") > 1 and not is_test(rel)
                and unit not in TOP_UNITS):
            ordered_units.add(unit)
        test = is_test(rel)
        for line, target in scan_includes(rel, read_text(full), tops, exists):
            uses.append(("include", rel, line, ("include", rel, target), rel, test, target,
                         is_test(target), f"includes {target}"))
    for unit in sorted(ordered_units - set(LEVEL)):
        problems.append(f"{unit}/: a {top_of(unit)} unit without a level in ORDERS")

    targets = {}  # name -> (path standing for the target, is test, CMake file, line)
    all_links = []
    all_sources = []
    all_paths = []
    for rel, text in cmake_files:
        file_targets, file_links, file_sources, file_paths, file_problems = scan_cmake(rel, text)
        all_paths.extend((rel, line, target, path) for line, target, path in file_paths)
        problems.extend(file_problems)
        folder = os.path.dirname(rel)
        for line, name, kind, sources in file_targets:
            # A target stands where its CMake file is, or in the sub-folder that holds its
            # first source; a source from outside that folder is a use of its own.
            inside = sources and sources[0].startswith(folder + "/")
            where = sources[0] if inside else folder + "/CMakeLists.txt"
            test = kind == "test" or is_test(where)
            targets[name] = (where, test, rel, line)
            all_sources.append((rel, line, name, sources))
        all_sources.extend((rel, line, name, sources) for line, name, sources in file_sources)
        all_links.extend((rel, line, lib, dep) for line, lib, dep in file_links)
    for rel, line, name, sources in all_sources:
        if name not in targets:
            continue
        where, test, _, _ = targets[name]
        for src in sources:
            if unit_of(src) != unit_of(where) and top_of(src) in tops:
                uses.append(("source", rel, line, ("source", rel, src), where, test, src,
                             is_test(src), f"{name} is built from {src}"))
    for rel, line, target, path in all_paths:
        where, test = (targets[target][:2] if target in targets else (rel, is_test(rel)))
        if unit_of(path) != unit_of(where) and top_of(path) in tops:
            user = target if target in targets else rel
            uses.append(("path", rel, line, ("path", rel, path), where, test, path,
                         is_test(path), f"{user} names the path {path}"))
    link_graph = {}
    for rel, line, lib, dep in all_links:
        if lib not in targets or dep not in targets or lib == dep:
            continue  # outside packages
        where, test, _, _ = targets[lib]
        dep_where, dep_test, _, _ = targets[dep]
        uses.append(("link", rel, line, ("link", lib, dep), where, test, dep_where, dep_test,
                     f"{lib} links {dep}"))
        link_graph.setdefault(lib, set()).add(dep)
    return uses, link_graph, problems


def find_cycle(graph):
    """Returns one circle of the graph as a list, or None."""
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


def judge(uses, link_graph, problems, exceptions=EXCEPTIONS):
    """The problems of the collected uses under the rules and the given exceptions."""
    problems = list(problems)
    used_exceptions = set()
    unit_graph = {}
    for kind, rel, line, key, user, user_test, used, used_test, what in uses:
        rule = broken_rule(user, user_test, used, used_test)
        if rule and key in exceptions:
            used_exceptions.add(key)
        elif rule:
            problems.append(f"{rel}:{line}: {what}: {rule}")
        if kind == "include" and not user_test and not used_test and unit_of(user) != unit_of(used):
            unit_graph.setdefault(unit_of(user), set()).add(unit_of(used))
    for key in sorted(set(exceptions) - used_exceptions):
        problems.append(f"exception {key} no longer matches a violation: remove it")
    cycle = find_cycle(unit_graph)
    if cycle:
        problems.append("circle between units: " + " -> ".join(cycle))
    cycle = find_cycle(link_graph)
    if cycle:
        problems.append("circle between libraries: " + " -> ".join(cycle))
    return problems


def header_filter():
    """The regular expression of the headers that clang-tidy reports on: those below a top
    folder that has its row, so that a new folder is checked from the day it gets one."""
    return "/(" + "|".join(sorted(LAYERS)) + ")/"


def main():
    if sys.argv[1:] == ["--header-filter"]:
        print(header_filter())
        return 0
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    if not os.path.isdir(root):
        print(f"check-layers: {root} is not a folder")
        return 2
    problems = judge(*collect(os.path.abspath(root)))
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} problem(s)")
        return 1
    print("check-layers: every dependency points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
