"""Every test is registered whatever is missing, a missing tool fails the tests that need it,
and no build folder keeps a configure from running again.

Configures the project in scratch build folders with GoogleTest and Python hidden from CMake and
reads the registered tests (`ctest --show-only=json-v1`): the end-to-end tests are all there, the
stand-ins fail and name the tool, and a later configure of the same folder with the tools visible
registers the real tests in their place.

Usage: registration_test.py CMAKE CTEST CXX [TOOLCHAIN_FILE]
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CMAKE, CTEST, CXX = sys.argv[1:4]
# A cross build's scratch folders are configured with its toolchain file.
TOOLCHAIN = [f"-DCMAKE_TOOLCHAIN_FILE={sys.argv[4]}"] if len(sys.argv) > 4 and sys.argv[4] else []
E2E = sorted("e2e." + os.path.splitext(os.path.basename(p))[0]
             for p in glob.glob(os.path.join(SOURCE, "tests", "e2e", "test_*.py")))
UNIT = sorted(os.path.splitext(os.path.basename(p))[0]
              for p in glob.glob(os.path.join(SOURCE, "tests", "*_test.cpp")))
# The tests of the project's own tools, in Python.
PYTHON_TESTS = ["install_deps", "registration"]
HIDE_GTEST = "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
HIDE_PYTHON = "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON"
SHOW_GTEST = "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF"
SHOW_PYTHON = "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=OFF"
STAND_IN = "missing_tool.cmake"


def configure(build, *flags):
    result = subprocess.run([CMAKE, "-S", SOURCE, "-B", build, f"-DCMAKE_CXX_COMPILER={CXX}",
                             "-DTALVEXOR_BENCH=OFF", *TOOLCHAIN, *flags], capture_output=True,
                            text=True)
    return result


def registered(build):
    """The registered tests: name -> command line."""
    result = subprocess.run([CTEST, "--show-only=json-v1"], cwd=build, capture_output=True,
                            text=True, check=True)
    return {t["name"]: t.get("command", []) for t in json.loads(result.stdout)["tests"]}


def labels(build):
    """The registered tests: name -> labels."""
    result = subprocess.run([CTEST, "--show-only=json-v1"], cwd=build, capture_output=True,
                            text=True, check=True)
    return {t["name"]: next((p["value"] for p in t.get("properties", []) if p["name"] == "LABELS"),
                            [])
            for t in json.loads(result.stdout)["tests"]}


# Every test is of one kind, by which a run picks it (ctest -L KIND, make unit).
KINDS = {"unit", "e2e", "tooling", "wine"}


def is_stand_in(command):
    return any(arg.endswith(STAND_IN) for arg in command)


class Registration(unittest.TestCase):
    def scratch(self):
        d = tempfile.mkdtemp(prefix="talvexor-registration-")
        self.addCleanup(shutil.rmtree, d, True)
        return d

    def test_missing_tools_leave_no_test_out(self):
        # (what is hidden, the stand-ins expected with the tool each names)
        python_tests = {name: "python3" for name in E2E + PYTHON_TESTS}
        cases = [
            ([HIDE_GTEST, HIDE_PYTHON], dict(python_tests, unit_tests="GoogleTest")),
            ([HIDE_GTEST], {"unit_tests": "GoogleTest"}),
            ([HIDE_PYTHON], python_tests),
        ]
        self.assertTrue(E2E and UNIT)
        for hidden, stand_ins in cases:
            with self.subTest(hidden=hidden):
                build = self.scratch()
                result = configure(build, *hidden)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                tests = registered(build)
                for name in E2E + PYTHON_TESTS:
                    self.assertIn(name, tests)
                # (A test program not yet built shows as a placeholder, discovered later.)
                for name, kinds in labels(build).items():
                    if not name.endswith("_NOT_BUILT"):
                        self.assertTrue(KINDS & set(kinds), f"{name} has no kind in its labels")
                self.assertEqual({n for n, c in tests.items() if is_stand_in(c)}, set(stand_ins))
                for name, tool in stand_ins.items():
                    run = subprocess.run([CTEST, "-R", f"^{name}$", "--output-on-failure"],
                                         cwd=build, capture_output=True, text=True)
                    self.assertNotEqual(run.returncode, 0, run.stdout)
                    self.assertIn(f"{tool} is not installed", run.stdout)

    def test_a_tool_that_appears_later_is_taken_up_by_the_next_configure(self):
        build = self.scratch()
        self.assertEqual(configure(build, HIDE_GTEST, HIDE_PYTHON).returncode, 0)
        self.assertTrue(is_stand_in(registered(build)["e2e.test_hangup"]))
        result = configure(build, SHOW_GTEST, SHOW_PYTHON)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        tests = registered(build)
        self.assertEqual([n for n, c in tests.items() if is_stand_in(c)], [])
        for name in E2E:
            self.assertTrue(tests[name][1].endswith(name[len("e2e."):] + ".py"), tests[name])
        # Before the build the unit tests show as one entry per test program.
        for name in UNIT:
            self.assertIn(name + "_NOT_BUILT", tests)

    def test_every_make_target_configures_again(self):
        # A folder left by a configure that failed: a cache, no build files. Each target must
        # configure before it builds, and make test must get its tools first and fail on no tests.
        build = self.scratch()
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("# left by a configure that failed\n")
        configure_line = f"cmake -S . -B {build} "
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        for target, first in [("run", None), ("program", None), ("build", None),
                              ("exhaustive", None), ("test", "tools/install-deps test"),
                              ("unit", "tools/install-deps test")]:
            with self.subTest(target=target):
                result = subprocess.run(["make", "-n", "-C", SOURCE, target, f"BUILD={build}"],
                                        capture_output=True, text=True, check=True, env=env)
                lines = [line for line in result.stdout.splitlines()
                         if not line.startswith("make")]
                steps = [i for i, line in enumerate(lines) if line.startswith(configure_line)]
                builds = [i for i, line in enumerate(lines) if line.startswith("cmake --build")]
                self.assertTrue(steps and builds and steps[0] < builds[0], lines)
                if first is not None:
                    self.assertEqual(lines[0], first)
                    self.assertIn("--no-tests=error", lines[-1])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
