"""tools/install-deps against stand-in package managers, compilers, sudo and id.

Each case builds a directory of its own that is the whole PATH: the few real tools the script
runs (bash, awk, sed, mktemp, rm, env) and stand-ins that record how they were called. The
stand-in compiler finds a header or a library when it is listed in the case's state files; the
stand-in package managers "install" a package by adding what the package provides there, so
that the check after the install sees it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "install-deps")
BASH = shutil.which("bash")

# What each package provides, as the stand-in managers install it.
PROVIDES = {
    "libgtest-dev": ["header:gtest/gtest.h", "lib:gtest_main"],
    "gtest-devel": ["header:gtest/gtest.h", "lib:gtest_main"],
    "gtest": ["header:gtest/gtest.h", "lib:gtest_main"],
    "googletest": ["header:gtest/gtest.h", "lib:gtest_main"],
    "libbenchmark-dev": ["header:benchmark/benchmark.h", "lib:benchmark"],
    "proj-bin": ["cmd:cs2cs"],
    "geographiclib-tools": ["cmd:GeoConvert"],
    "tmux": ["cmd:tmux"],
    "python3": ["cmd:python3"],
    "python": ["cmd:python3"],
}

EVERYTHING_FOR_TEST = ["header:gtest/gtest.h", "lib:gtest_main", "cmd:tmux", "cmd:python3"]

COMPILER = r"""#!BASH
# Finds a header or a library when the state lists it.
state="STATE"
args=" $* "
if [[ "$args" == *" -E "* ]]; then
  for arg in "$@"; do [[ "$arg" == *.cpp ]] && read -r line < "$arg"; done
  header="${line#*<}"; header="${header%>*}"
  while read -r have; do [[ "$have" == "header:$header" ]] && exit 0; done < "$state/have"
  exit 1
fi
for arg in "$@"; do
  if [[ "$arg" == -l* ]]; then
    found=no
    while read -r have; do [[ "$have" == "lib:${arg#-l}" ]] && found=yes; done < "$state/have"
    [[ $found == yes ]] || exit 1
  fi
done
exit 0
"""

MANAGER = r"""#!BASH
# Records its call; "installs" packages by adding what they provide (PROVIDES lines in the state).
state="STATE"
echo "NAME $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}] [uid=$(id -u)]" >> "$state/calls"
[[ -e "$state/fail" ]] && exit 100
for arg in "$@"; do
  while read -r package provided; do
    if [[ "$package" == "$arg" ]]; then
      echo "$provided" >> "$state/have"
      [[ "$provided" == cmd:* ]] && printf '#!/bin/sh\n' > "BIN/${provided#cmd:}" &&
        chmod +x "BIN/${provided#cmd:}"
    fi
  done < "$state/provides"
done
exit 0
"""

ID = r"""#!BASH
[[ -e "STATE/uid" ]] && { read -r uid < "STATE/uid"; echo "$uid"; exit 0; }
echo 1000
"""

# sudo -n runs the command as root when the case allows it, and fails as for a password otherwise.
SUDO = r"""#!BASH
echo "sudo $*" >> "STATE/calls"
[[ "$1" == -n ]] && shift
[[ -e "STATE/sudo-ok" ]] || { echo "sudo: a password is required" >&2; exit 1; }
echo 0 > "STATE/uid"
"$@"; status=$?
rm -f "STATE/uid"
exit $status
"""


class Machine:
    """A PATH of its own with the given managers, sudo and the things already installed."""

    def __init__(self, managers=("apt-get",), have=(), uid=1000, sudo=None, failing=False):
        self.dir = tempfile.mkdtemp(prefix="install-deps-test-")
        self.bin = os.path.join(self.dir, "bin")
        self.state = os.path.join(self.dir, "state")
        os.mkdir(self.bin)
        os.mkdir(self.state)
        for tool in ("bash", "awk", "sed", "mktemp", "rm", "env"):
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))
        self.write_state("have", "".join(f"{h}\n" for h in have))
        self.write_state("calls", "")
        self.write_state("provides", "".join(f"{p} {what}\n" for p, things in PROVIDES.items()
                                             for what in things))
        if uid == 0:
            self.write_state("uid", "0\n")
        if sudo == "password-less":
            self.write_state("sudo-ok", "")
        if failing:
            self.write_state("fail", "")
        for thing in have:
            if thing.startswith("cmd:"):
                self.stub(thing[4:], "#!/bin/sh\n")
        self.stub("c++", COMPILER)
        self.stub("id", ID)
        if sudo is not None:
            self.stub("sudo", SUDO)
        for manager in managers:
            self.stub(manager, MANAGER.replace("NAME", manager))

    def write_state(self, name, text):
        with open(os.path.join(self.state, name), "w") as f:
            f.write(text)

    def stub(self, name, text):
        path = os.path.join(self.bin, name)
        text = text.replace("#!BASH", "#!" + BASH).replace("STATE", self.state)
        with open(path, "w") as f:
            f.write(text.replace("BIN", self.bin))
        os.chmod(path, 0o755)

    def calls(self):
        with open(os.path.join(self.state, "calls")) as f:
            return f.read().splitlines()

    def run(self, *args, env=None):
        environment = {"PATH": self.bin, "TMPDIR": self.dir, "HOME": self.dir}
        environment.update(env or {})
        return subprocess.run([BASH, SCRIPT, *args], env=environment, capture_output=True,
                              text=True, timeout=60)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class InstallDeps(unittest.TestCase):
    def machine(self, **kwargs):
        m = Machine(**kwargs)
        self.addCleanup(m.close)
        return m

    def test_nothing_missing_is_silent_and_installs_nothing(self):
        for groups, have in [
            (["test"], EVERYTHING_FOR_TEST),
            (["test", "bench"],
             EVERYTHING_FOR_TEST + ["header:benchmark/benchmark.h", "lib:benchmark", "cmd:cs2cs",
                                    "cmd:GeoConvert"]),
        ]:
            with self.subTest(groups=groups):
                m = self.machine(have=have, uid=0)
                result = m.run(*groups)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
                self.assertEqual(m.calls(), [])

    def test_installs_only_what_is_missing_each_package_once(self):
        # (manager, groups, present, the install calls expected, as root)
        cases = [
            ("apt-get", ["test"], ["cmd:python3"], [
                "apt-get -q update [DEBIAN_FRONTEND=] [uid=0]",
                "apt-get -q -y -o DPkg::Lock::Timeout=600 install --no-install-recommends "
                "libgtest-dev tmux [DEBIAN_FRONTEND=noninteractive] [uid=0]",
            ]),
            ("apt-get", ["test", "bench"], ["header:gtest/gtest.h", "lib:gtest_main", "cmd:tmux"], [
                "apt-get -q update [DEBIAN_FRONTEND=] [uid=0]",
                "apt-get -q -y -o DPkg::Lock::Timeout=600 install --no-install-recommends "
                "python3 libbenchmark-dev proj-bin geographiclib-tools "
                "[DEBIAN_FRONTEND=noninteractive] [uid=0]",
            ]),
            ("dnf", ["test"], [], ["dnf -y install gtest-devel tmux python3 [DEBIAN_FRONTEND=] [uid=0]"]),
            ("pacman", ["test"], ["lib:gtest_main"],
             ["pacman -S --needed --noconfirm gtest tmux python [DEBIAN_FRONTEND=] [uid=0]"]),
        ]
        for manager, groups, have, expected in cases:
            with self.subTest(manager=manager, groups=groups):
                m = self.machine(managers=[manager], have=have, uid=0)
                result = m.run(*groups)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(m.calls(), expected)
                self.assertIn("installed:", result.stderr)
                again = m.run(*groups)
                self.assertEqual((again.returncode, again.stderr), (0, ""))

    def test_the_system_manager_is_preferred_to_homebrew(self):
        m = self.machine(managers=["apt-get", "brew"], have=EVERYTHING_FOR_TEST[:3], uid=0)
        result = m.run("test")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(all(call.startswith("apt-get") for call in m.calls()), m.calls())

    def test_homebrew_installs_as_the_user(self):
        m = self.machine(managers=["brew"], have=["cmd:tmux", "cmd:python3"], sudo="password")
        result = m.run("test")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(m.calls()[-1], "brew install googletest [DEBIAN_FRONTEND=] [uid=1000]")
        self.assertFalse(any(call.startswith("sudo") for call in m.calls()))

    def test_password_less_sudo_installs(self):
        m = self.machine(have=["cmd:python3", "header:gtest/gtest.h", "lib:gtest_main"],
                         sudo="password-less")
        result = m.run("test")
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = m.calls()
        self.assertEqual(calls[0], "sudo -n true")
        self.assertIn("apt-get -q update [DEBIAN_FRONTEND=] [uid=0]", calls)
        self.assertIn("sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -q -y "
                      "-o DPkg::Lock::Timeout=600 install --no-install-recommends tmux", calls)

    def test_without_the_right_to_install_one_line_with_the_command_and_no_install(self):
        # (machine, arguments, environment, the command the line must end with)
        apt_line = "apt-get update && apt-get install -y libgtest-dev tmux"
        sudo_line = "sudo apt-get update && sudo apt-get install -y libgtest-dev tmux"
        cases = [
            ("no sudo", dict(), ["test"], {}, "install with: as root: " + apt_line),
            ("sudo asks for a password", dict(sudo="password"), ["test"], {},
             "install with: " + sudo_line),
            ("--check as root", dict(uid=0), ["--check", "test"], {},
             "install with: as root: " + apt_line),
            ("installs switched off", dict(uid=0), ["test"], {"TALVEXOR_INSTALL_DEPS": "no"},
             "install with: as root: " + apt_line),
            ("dnf", dict(managers=["dnf"]), ["test"], {},
             "install with: as root: dnf install -y gtest-devel tmux"),
            ("pacman with sudo", dict(managers=["pacman"], sudo="password"), ["test"], {},
             "install with: sudo pacman -S --needed gtest tmux"),
            ("no package manager", dict(managers=[]), ["test"], {},
             "GoogleTest, tmux; no package manager known here (apt-get, dnf, pacman, brew): "
             "install them by hand"),
        ]
        for what, machine, args, env, ending in cases:
            with self.subTest(what):
                m = self.machine(have=["cmd:python3"], **machine)
                result = m.run(*args, env=env)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith(
                    "tools/install-deps: missing for the unit and end-to-end tests (make test): "
                    "GoogleTest, tmux;"), lines[0])
                self.assertTrue(lines[0].endswith(ending), lines[0])
                self.assertFalse([c for c in m.calls() if c != "sudo -n true"], m.calls())

    def test_a_failed_or_useless_install_is_a_failure(self):
        for what, machine, message in [
            ("the manager fails", dict(failing=True), "failed; install by hand with: "),
            ("the package does not provide it", dict(), "still missing after the install: tmux"),
        ]:
            with self.subTest(what):
                m = self.machine(uid=0, have=EVERYTHING_FOR_TEST[:2] + ["cmd:python3"], **machine)
                if what == "the package does not provide it":
                    m.write_state("provides", "")
                result = m.run("test")
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_wrong_use_is_status_2(self):
        for args in [[], ["tset"], ["--force", "test"]]:
            with self.subTest(args=args):
                m = self.machine(uid=0)
                result = m.run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(m.calls(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
