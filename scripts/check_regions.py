#!/usr/bin/env python3
"""Checks the two include rules of the instruction-set regions (InstructionSets.h).

A function defined inside a region is compiled for the region's instruction set. A region
is opened by any of the forms that set a target for the functions after it:

- SLG4_BEGIN_<SET>_FUNCTIONS ... SLG4_END_<SET>_FUNCTIONS, the markers;
- SLG4_BEGIN_TARGET ("<set>") ... SLG4_END_TARGET, what the markers expand to;
- #pragma GCC target ("<set>") (or its _Pragma form), which lasts until the options saved
  before it come back (#pragma GCC pop_options), #pragma GCC reset_options, or the end of
  the file;
- #pragma clang attribute push (__attribute__ ((target ("<set>"))), ...) ... pop.

A header opened for the first time inside such a region therefore has its inline
functions compiled for the set, and the linker may pick that copy for the whole program:
a processor without the set then crashes in, say, a std::floor that a lanes header
pulled in. So, for every source file with a region:

1. every header that a header included inside the region includes (and so on, through
   the project's headers) is already included above the region, directly or through the
   project headers included there; and
2. a project header that is opened inside the region has all its code in an unnamed
   namespace (internal linkage: each translation unit keeps its own copy).

A header must also close every region it opens: one left open would take in the rest of
each file that includes it.

The check reads the sources as text: a header included above the region counts as
included, whatever #if surrounds it. Usage: check_regions.py [source root]. Prints each
breach and exits with 1 when there is one.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
MARKER_BEGIN = re.compile(r"^\s*SLG4_BEGIN_(\w+)_FUNCTIONS\b")
MARKER_END = re.compile(r"^\s*SLG4_END_(\w+)_FUNCTIONS\b")
TARGET_BEGIN = re.compile(r"^\s*SLG4_BEGIN_TARGET\s*\((.*)\)")
TARGET_END = re.compile(r"^\s*SLG4_END_TARGET\b")
# A pragma's text, from "#pragma <text>" or "_Pragma ("<text>")" (quotes inside escaped).
PRAGMA = re.compile(r'^\s*(?:#\s*pragma\s+(.*)|_Pragma\s*\(\s*"((?:[^"\\]|\\.)*)"\s*\))')
GCC_PRAGMA = re.compile(r"GCC\s+(push_options|pop_options|reset_options|target)\b(.*)")
CLANG_ATTRIBUTE = re.compile(r"clang\s+attribute\s+(push|pop)\b(.*)")
QUOTED = re.compile(r'\\?"((?:[^"\\]|\\.)*?)\\?"')
SOURCE_DIRS = ("engine", "bench", "plugin", "tests", "scripts")
# Where quoted includes are looked for after the including file's own folder: the
# engine's include folder, the one every region file uses.
INCLUDE_DIRS = ("engine",)


def includes(path):
    """(line number, header key, resolved path or None) of each #include in path."""
    found = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                found.append((number,) + resolve(path, m.group(1), m.group(2)))
    return found


def resolve(includer, bracket, name):
    """A header's key (its path for a project header, <name> otherwise) and its path."""
    if bracket == '"':
        for folder in (os.path.dirname(includer),) + tuple(os.path.join(ROOT, d) for d in INCLUDE_DIRS):
            candidate = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                return candidate, candidate
    return "<" + name + ">", None


def code_tokens(path):
    """(line number, token) of the C++ code in path: comments, strings, character
    literals and preprocessor lines left out; words, '{', '}' and other characters."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    tokens = []
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
        elif c in " \t\r":
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "#" and at_line_start:
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            line += text.count("\n", i, j)
            i = j + 1
            at_line_start = False
        else:
            m = re.match(r"[A-Za-z_][A-Za-z_0-9]*|::|.", text[i:i + 64], re.S)
            tokens.append((line, m.group(0)))
            i += len(m.group(0))
            at_line_start = False
    return tokens


def external_code(path):
    """The line of the first code outside an unnamed namespace, or None when all of it
    lies inside one (namespace openings and closings themselves are not code)."""
    tokens = code_tokens(path)
    stack = []  # per open brace: "anonymous", "named" or "block"
    k = 0
    while k < len(tokens):
        line, t = tokens[k]
        inside = "anonymous" in stack or "block" in stack
        if t == "{":
            stack.append("block")
        elif t == "}":
            if stack:
                stack.pop()
        elif t == "namespace" and not inside:
            j = k + 1
            while j < len(tokens) and tokens[j][1] != "{" and (tokens[j][1] == "::" or tokens[j][1][0].isalpha()):
                j += 1
            if j < len(tokens) and tokens[j][1] == "{":
                stack.append("anonymous" if j == k + 1 else "named")
                k = j
            else:
                return line
        elif not inside:
            return line
        k += 1
    return None


class Region:
    def __init__(self, path, name, begin, end):
        self.path, self.name, self.begin, self.end = path, name, begin, end
        self.breaches = []
        self.available = set()

    def where(self):
        return "%s:%d" % (os.path.relpath(self.path, ROOT), self.begin)

    def make_available(self, key, header):
        """A header included above the region, and all it includes."""
        if key in self.available:
            return
        self.available.add(key)
        if header:
            for _, k, h in includes(header):
                self.make_available(k, h)

    def enter(self, key, header, via):
        """A header included inside the region (via: the chain of headers that led here)."""
        if key in self.available:
            return  # opened above: its guard makes this include empty
        shown = os.path.relpath(header, ROOT) if header else key
        chain = " <- ".join([shown] + via)
        if header is None:
            self.breaches.append("%s: %s opens first inside the %s region; include it above the region"
                                 % (self.where(), chain, self.name))
            return
        line = external_code(header)
        if line is not None:
            self.breaches.append(("%s: %s opens first inside the %s region, but %s:%d lies outside an unnamed "
                                  "namespace; include it above the region, or keep all of it in one")
                                 % (self.where(), chain, self.name, shown, line))
        self.available.add(key)
        for _, k, h in includes(header):
            self.enter(k, h, [shown] + via)


def target_name(arguments):
    """The instruction set named in a target's arguments, as written ("avx,avx2")."""
    sets = QUOTED.findall(arguments)
    return ",".join(sets) if sets else arguments.strip() or "target"


def region_events(text):
    """What a line does to the targets in force, as (action, detail) pairs: ("save",
    opener) and ("restore", closer) for the saved options, ("target", set) and ("reset",
    None) for the target itself, ("clang push", set or None) and ("clang pop", None) for
    clang's attribute stack."""
    m = MARKER_BEGIN.match(text)
    if m:
        return [("save", "SLG4_BEGIN_%s_FUNCTIONS" % m.group(1)), ("target", m.group(1))]
    m = MARKER_END.match(text)
    if m:
        return [("restore", "SLG4_END_%s_FUNCTIONS" % m.group(1))]
    m = TARGET_BEGIN.match(text)
    if m:
        return [("save", "SLG4_BEGIN_TARGET"), ("target", target_name(m.group(1)))]
    if TARGET_END.match(text):
        return [("restore", "SLG4_END_TARGET")]
    m = PRAGMA.match(text)
    if not m:
        return []
    pragma = m.group(1) if m.group(1) is not None else m.group(2)
    m = GCC_PRAGMA.match(pragma)
    if m:
        action, arguments = m.groups()
        if action == "push_options":
            return [("save", None)]
        if action == "pop_options":
            return [("restore", None)]
        if action == "reset_options":
            return [("reset", None)]
        return [("target", target_name(arguments))]
    m = CLANG_ATTRIBUTE.match(pragma)
    if m:
        action, arguments = m.groups()
        if action == "pop":
            return [("clang pop", None)]
        return [("clang push", target_name(arguments.split("target", 1)[1]) if "target" in arguments else None)]
    return []


# Which macro end closes which begin; a raw pop_options restores whatever was saved last,
# as the compiler does.
MARKER_PAIRS = {"SLG4_END_TARGET": "SLG4_BEGIN_TARGET"}


def regions_of(path):
    """The regions of a file, and a breach for a header that leaves one open."""
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    target = None      # the target in force through the GCC options
    saved = []         # (target, opener, line) per saved set of options
    clang = []         # the set of each attribute clang holds pushed (None: not a target)
    found = []
    opened = None      # (line, set) of the region open now
    for number, text in enumerate(lines, 1):
        for action, detail in region_events(text):
            if action == "save":
                saved.append((target, detail, number))
            elif action == "restore":
                if detail is not None:
                    wanted = MARKER_PAIRS.get(detail, detail.replace("_END_", "_BEGIN_"))
                    if not saved or saved[-1][1] != wanted:
                        sys.exit("%s:%d: %s without its %s" % (path, number, detail, wanted))
                if saved:
                    target = saved.pop()[0]
            elif action == "target":
                target = detail
            elif action == "reset":
                target = None
            elif action == "clang push":
                clang.append(detail)
            elif action == "clang pop" and clang:
                clang.pop()
        in_force = target or next((s for s in reversed(clang) if s), None)
        if in_force and opened is None:
            opened = (number, in_force)
        elif not in_force and opened is not None:
            found.append(Region(path, opened[1], opened[0], number))
            opened = None
    for set_target, opener, number in saved:
        if opener is not None:
            sys.exit("%s:%d: %s without its end" % (path, number, opener))
    breaches = []
    if opened is not None:
        found.append(Region(path, opened[1], opened[0], len(lines) + 1))
        if path.endswith(".h"):
            breaches.append("%s: the %s region opened here is still open at the end of the header; close it there"
                            % (found[-1].where(), opened[1]))
    return found, breaches


def main():
    sources = []
    for d in SOURCE_DIRS:
        for folder, subfolders, files in os.walk(os.path.join(ROOT, d)):
            sources += [os.path.join(folder, f) for f in files if f.endswith((".cpp", ".h"))]
    regions, breaches = [], []
    for s in sorted(sources):
        found, left_open = regions_of(s)
        regions += found
        breaches += left_open
    if not regions:
        sys.exit("no instruction-set region found under " + ROOT)
    for r in regions:
        listed = includes(r.path)
        for number, key, header in listed:
            if number < r.begin:
                r.make_available(key, header)
        for number, key, header in listed:
            if r.begin < number < r.end:
                r.enter(key, header, [])
        breaches += r.breaches
    for b in breaches:
        print(b)
    print("%d instruction-set regions checked, %d breaches" % (len(regions), len(breaches)))
    return 1 if breaches else 0


ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
if __name__ == "__main__":
    sys.exit(main())
