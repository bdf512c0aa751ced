#!/usr/bin/env python3
"""scripts/check_regions.py against small source trees: each opening form of a region
must catch a header opened first inside it, and code outside a region must pass.

Usage: check_regions_test.py <source root> (the script is taken from there)."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                                      os.path.join(os.path.dirname(__file__), "..", "..")),
                      "scripts", "check_regions.py")

# Present in every tree: a marker region that breaks no rule, so that a tree whose case
# has no region of its own still has one to check.
QUIET = """#include "InstructionSets.h"
SLG4_BEGIN_AVX_FUNCTIONS
SLG4_END_AVX_FUNCTIONS
"""
# A header whose code all has internal linkage, one that pulls <cmath> in, and one with a
# function any translation unit may share.
HEADERS = {
    "engine/InstructionSets.h": "#pragma once\n",
    "engine/Local.h": "#pragma once\nnamespace\n{\ninline int twice (int x) { return 2 * x; }\n}\n",
    "engine/LocalMath.h": "#pragma once\n#include <cmath>\nnamespace\n{\ninline float down (float x) { return std::floor (x); }\n}\n",
    "engine/Shared.h": "#pragma once\nnamespace slg4\n{\ninline int half (int x) { return x / 2; }\n}\n",
}


def kernel(opener, closer="", inside='#include <cmath>', above="", after=""):
    """engine/Kernel.cpp: standard headers, then the region around `inside`."""
    return "\n".join(["#include <cstdint>", above, opener, inside, "void kernel() {}", closer, after, ""])


# (case, files besides the headers, regions expected, texts of the breaches expected)
CASES = [
    ("the marker",
     {"engine/Kernel.cpp": kernel("SLG4_BEGIN_AVX2_FUNCTIONS", "SLG4_END_AVX2_FUNCTIONS")},
     2, ["<cmath> opens first inside the AVX2 region"]),
    ("SLG4_BEGIN_TARGET",
     {"engine/Kernel.cpp": kernel('SLG4_BEGIN_TARGET ("avx,avx2")', "SLG4_END_TARGET")},
     2, ["<cmath> opens first inside the avx,avx2 region"]),
    ("SLG4_BEGIN_TARGET without spaces, a comment after it",
     {"engine/Kernel.cpp": kernel('SLG4_BEGIN_TARGET("avx") // the lanes', "SLG4_END_TARGET")},
     2, ["<cmath> opens first inside the avx region"]),
    ("#pragma GCC target between saved options",
     {"engine/Kernel.cpp": kernel('#pragma GCC push_options\n#pragma GCC target ("avx2")', "#pragma GCC pop_options")},
     2, ["<cmath> opens first inside the avx2 region"]),
    ("#pragma GCC target to the end of the file",
     {"engine/Kernel.cpp": kernel('#  pragma  GCC target("avx")', inside="", after="#include <cmath>")},
     2, ["<cmath> opens first inside the avx region"]),
    ("_Pragma GCC target",
     {"engine/Kernel.cpp": kernel('_Pragma ("GCC target (\\"avx512f\\")")', '_Pragma ("GCC reset_options")')},
     2, ["<cmath> opens first inside the avx512f region"]),
    ("clang attribute push with a target",
     {"engine/Kernel.cpp": kernel('#pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)',
                                  "#pragma clang attribute pop")},
     2, ["<cmath> opens first inside the avx region"]),
    ("options saved and restored inside a target region keep the region open",
     {"engine/Kernel.cpp": kernel('#pragma GCC push_options\n#pragma GCC target ("avx")\n'
                                  '#pragma GCC push_options\n#pragma GCC optimize ("O3")\n#pragma GCC pop_options',
                                  "#pragma GCC pop_options")},
     2, ["<cmath> opens first inside the avx region"]),
    ("a header with shared code inside a pragma region",
     {"engine/Kernel.cpp": kernel('#pragma GCC target ("avx")', "#pragma GCC reset_options",
                                  inside='#include "Local.h"\n#include "Shared.h"')},
     2, ["engine/Shared.h opens first inside the avx region, but engine/Shared.h:4 lies outside an unnamed namespace"]),
    ("what a local header includes, opened inside a pragma region",
     {"engine/Kernel.cpp": kernel('#pragma GCC target ("avx")', inside='#include "LocalMath.h"')},
     2, ["<cmath> <- engine/LocalMath.h opens first inside the avx region"]),
    ("a header that leaves a pragma region open",
     {"engine/Leaky.h": '#pragma once\n#pragma GCC target ("avx")\n'},
     2, ["engine/Leaky.h:2: the avx region opened here is still open at the end of the header"]),
    ("headers included above a pragma region",
     {"engine/Kernel.cpp": kernel('#pragma GCC push_options\n#pragma GCC target ("avx")', "#pragma GCC pop_options",
                                  above='#include <cmath>\n#include "LocalMath.h"',
                                  inside='#include <cmath>\n#include "LocalMath.h"\n#include "Local.h"')},
     2, []),
    ("a header after the saved options come back",
     {"engine/Kernel.cpp": kernel('#pragma GCC push_options\n#pragma GCC target ("avx")', "#pragma GCC pop_options",
                                  inside="", after="#include <cmath>\n#include \"Shared.h\"")},
     2, []),
    ("a header after SLG4_END_TARGET",
     {"engine/Kernel.cpp": kernel('SLG4_BEGIN_TARGET ("avx")', "SLG4_END_TARGET", inside="", after="#include <cmath>")},
     2, []),
    ("a header after reset_options",
     {"engine/Kernel.cpp": kernel('#pragma GCC target ("avx")', "#pragma GCC reset_options", inside="",
                                  after="#include <cmath>")},
     2, []),
    ("pragmas that set no target, and one in a comment",
     {"engine/Kernel.cpp": kernel('#pragma GCC push_options\n#pragma GCC optimize ("O3")\n'
                                  '#pragma clang attribute push (__attribute__ ((cold)), apply_to = function)\n'
                                  '// #pragma GCC target ("avx")',
                                  "#pragma clang attribute pop\n#pragma GCC pop_options")},
     1, []),
]


def check(files):
    """Runs the script on a tree of the headers and these files: (exit status, output)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in dict(HEADERS, **{"engine/Quiet.cpp": QUIET}, **files).items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr


class CheckRegionsTest(unittest.TestCase):
    def test_every_region_form(self):
        for case, files, regions, expected in CASES:
            with self.subTest(case):
                status, output = check(files)
                summary = re.search(r"(\d+) instruction-set regions checked, (\d+) breaches", output)
                self.assertIsNotNone(summary, output)
                self.assertEqual((int(summary.group(1)), int(summary.group(2))), (regions, len(expected)), output)
                self.assertEqual(status, 1 if expected else 0, output)
                for text in expected:
                    self.assertIn(text, output)

    def test_a_macro_end_needs_its_own_begin(self):
        for case, text, message in [
            ("an end without a begin", "SLG4_END_TARGET\n", "SLG4_END_TARGET without its SLG4_BEGIN_TARGET"),
            ("the end of another marker", "SLG4_BEGIN_AVX_FUNCTIONS\nSLG4_END_AVX2_FUNCTIONS\n",
             "SLG4_END_AVX2_FUNCTIONS without its SLG4_BEGIN_AVX2_FUNCTIONS"),
            ("a begin without its end", 'SLG4_BEGIN_TARGET ("avx")\n', "SLG4_BEGIN_TARGET without its end"),
        ]:
            with self.subTest(case):
                status, output = check({"engine/Kernel.cpp": text})
                self.assertNotEqual(status, 0, output)
                self.assertIn(message, output)


if __name__ == "__main__":
    unittest.main()
