#!/usr/bin/env python3
"""Adds a warp and a filter character to a copy of the engine and checks that every
place which chooses by them then fails to build until it has the new one's case.

The engine's switches over osc::Mode and filt::Type have no default (the build makes a
missed enumerator an error, -Werror=switch), and static_asserts hold the name lists, the
tooltips and the kernels' formulas to the enumerations. A default or a fallback added
later would let a new warp play plainly, or a new character filter as none and draw as
the comb, without a word: this check then fails and names the place that stayed quiet.

Each source is first compiled (syntax only) against the unchanged copy, which must pass,
so a failure below comes from the new value and not from the flags. The compile commands
come from the build folder's compile_commands.json.

Usage: check_forgotten_cases.py <source root> <build folder>
"""

import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# Each case: what the copy of the engine gets (file, text, replacement), then for each
# source to compile, the errors it must give: (file the error points into, text in it).
CASES = [
    (
        "a warp with nothing but its enumerator",
        [("Patch.h", "    crush\n};", "    crush,\n    drift\n};"),
         ("Patch.h", "kNumWarps = osc::crush + 1;", "kNumWarps = osc::drift + 1;")],
        {
            "engine/Oscillator.cpp": [("OscillatorKernels.h", "drift"), ("Oscillator.cpp", "drift")],
            "engine/OscillatorAvx2.cpp": [("OscillatorKernels.h", "drift")],
            "engine/Names.cpp": [("Names.cpp", "a name for every warp")],
        },
    ),
    (
        "a warp chosen by withWarp but given no formula",
        [("Patch.h", "    crush\n};", "    crush,\n    drift\n};"),
         ("OscillatorKernels.h", "        case plain: break;",
          "        case drift: kernel (std::integral_constant<int, drift> {}); return;\n        case plain: break;")],
        {
            "engine/Oscillator.cpp": [("OscillatorKernels.h", "the read phase of every warp"),
                                      ("OscillatorKernels.h", "the sample warp of every warp")],
            "engine/OscillatorAvx2.cpp": [("OscillatorAvx2.cpp", "the read phase of every warp"),
                                          ("OscillatorAvx2.cpp", "the sample warp of every warp")],
        },
    ),
    (
        "a filter character with nothing but its enumerator",
        [("Patch.h", "    comb, //", "    comb,\n    formant, //")],
        {
            "engine/Filter.cpp": [("FilterCore.h", "formant"), ("Filter.cpp", "formant")],
            "engine/Names.cpp": [("Names.cpp", "a name for every filter character")],
            "plugin/ui/views/FilterCurve.cpp": [("FilterCurve.cpp", "formant")],
            "plugin/ui/panels/FilterPanel.cpp": [("FilterPanel.cpp", "a tooltip for every filter character")],
        },
    ),
    (
        "a filter character chosen by withType but given no formula",
        [("Patch.h", "    comb, //", "    comb,\n    formant, //"),
         ("FilterCore.h", "        case none: break;",
          "        case formant: return f (std::integral_constant<int, formant> {});\n        case none: break;")],
        {
            "engine/Filter.cpp": [("FilterLanes.h", "the formula of every character")],
            "engine/FilterAvx.cpp": [("FilterLanes.h", "the formula of every character"),
                                     ("FilterLanes.h", "the coefficients of every character")],
        },
    ),
]


def compile_command(commands, source):
    """The build's command for source, as an argument list, made to check syntax only."""
    entry = next((c for c in commands if os.path.realpath(c["file"]) == os.path.realpath(source)), None)
    if entry is None:
        sys.exit("no compile command for %s in compile_commands.json" % source)
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif a in ("-c", "-MD", "-MMD") or a == entry["file"]:
            pass
        else:
            kept.append(a)
    return kept, entry["directory"]


def run(args, directory, engine_copy, source, root):
    """Compiles source (from the copy when it is an engine source) against the copy."""
    relative = os.path.relpath(source, root)
    inside = relative.startswith("engine" + os.sep)
    target = os.path.join(engine_copy, os.path.relpath(source, os.path.join(root, "engine"))) if inside else source
    command = [args[0], "-I" + engine_copy] + args[1:] + ["-fsyntax-only", target]
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return done.returncode, done.stderr


def copy_engine(root, into, edits):
    """Copies the engine and makes the edits; returns the first edit it could not make."""
    shutil.copytree(os.path.join(root, "engine"), into)
    for name, old, new in edits:
        path = os.path.join(into, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if text.count(old) != 1:
            return "the text to change in %s is not there once: %r" % (name, old)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))
    return None


def main():
    root, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    sources = sorted({s for _, _, expected in CASES for s in expected})
    prepared = {s: compile_command(commands, os.path.join(root, s)) for s in sources}

    failures = []
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(3) as pool:
        unchanged = os.path.join(scratch, "unchanged")
        copy_engine(root, unchanged, [])
        jobs = {}
        for s in sources:
            jobs[pool.submit(run, *prepared[s], unchanged, os.path.join(root, s), root)] = ("unchanged", s, None)
        for k, (what, edits, expected) in enumerate(CASES):
            copy = os.path.join(scratch, "case%d" % k)
            missing = copy_engine(root, copy, edits)
            if missing:
                failures.append("%s: %s" % (what, missing))
                continue
            for s, errors in expected.items():
                jobs[pool.submit(run, *prepared[s], copy, os.path.join(root, s), root)] = (what, s, errors)
        for job in concurrent.futures.as_completed(jobs):
            what, source, errors = jobs[job]
            status, output = job.result()
            if errors is None:
                if status != 0:
                    failures.append("%s does not build unchanged:\n%s" % (source, output))
                continue
            lines = [l for l in output.splitlines() if re.search(r"\berror\b", l)]
            for place, text in errors:
                if not any(os.path.basename(l.split(":")[0]) == place and text in l for l in lines):
                    failures.append("%s: %s builds without an error in %s about \"%s\""
                                    % (what, source, place, text))
    for f in failures:
        print(f)
    print("%d cases, %d sources: %d places that stayed quiet"
          % (len(CASES), len(sources), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
