#!/usr/bin/env python3
"""The set-up scripts: the README's apt-get line for users without sudo names exactly the packages
scripts/setup installs for the program, the test packages come on top of those, scripts/run
builds the program's target only and without the test seams, which scripts/test turns on, and a
build folder with them is not installed; an install into a prefix whose path holds "%" gives a
desktop entry that GLib loads and starts; every tool the README's commands call is in the program's
package list."""
import os
import re
import tempfile
import subprocess
import sys
import time
import unittest
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]


def setup_list(*args):
    out = subprocess.run([str(TOP / "scripts/setup"), "--list", *args], check=True,
                         capture_output=True, text=True).stdout
    return out.split()


class SetupScripts(unittest.TestCase):
    def test_readme_line_names_the_program_packages(self):
        readme = (TOP / "README.md").read_text()
        lines = re.findall(r"^\s+apt-get install --no-install-recommends (.+)$", readme, re.M)
        self.assertEqual(len(lines), 1, "one apt-get line in the README")
        self.assertEqual(lines[0].split(), setup_list())

    def test_test_packages_come_on_top(self):
        program, everything = setup_list(), setup_list("--tests")
        self.assertEqual(everything[:len(program)], program)
        for tool in ("libgtest-dev", "xvfb", "xdotool", "clang", "unzip", "locales"):
            self.assertIn(tool, everything)
            self.assertNotIn(tool, program)

    def test_run_builds_only_the_program(self):
        run = (TOP / "scripts/run").read_text()
        self.assertRegex(run, r'scripts/build" hoxley_program\n')
        test = (TOP / "scripts/test").read_text()
        self.assertIn("--tests", test)

    def test_the_test_seams_only_in_the_tests_build(self):
        run = (TOP / "scripts/run").read_text()
        self.assertRegex(run, r'\nHOXLEY_TEST_HOOKS=OFF "\$top/scripts/build" hoxley_program\n')
        test = (TOP / "scripts/test").read_text()
        self.assertRegex(test, r'HOXLEY_TEST_HOOKS=ON "\$top/scripts/build"\n')
        build = (TOP / "scripts/build").read_text()
        self.assertIn("-DHOXLEY_TEST_HOOKS=$hooks", build)

    def test_a_build_with_the_test_seams_is_not_installed(self):
        build = os.environ["HOXLEY_BUILD_DIR"]
        cache = Path(build, "CMakeCache.txt").read_text()
        self.assertIn("HOXLEY_TEST_HOOKS:BOOL=ON", cache, "the tests run in a build with seams")
        with tempfile.TemporaryDirectory() as prefix:
            env = {k: v for k, v in os.environ.items() if k != "HOXLEY_INSTALL_TEST_BUILD"}
            done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=env,
                                  capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("HOXLEY_TEST_HOOKS=ON", done.stdout + done.stderr)
            self.assertEqual([p for p in Path(prefix).rglob("*")], [])

    def test_an_install_whose_prefix_holds_a_percent_sign_is_started_by_glib(self):
        # env, which starts a program GLib would look up under its escaped name, reads a word
        # holding "=" as a variable.
        for folder in ("a 50% b", "a 50% b=c"):
            with self.subTest(prefix=folder), tempfile.TemporaryDirectory() as top:
                self.install_and_launch(top, os.path.join(top, folder))

    def install_and_launch(self, top, prefix):
        build = os.environ["HOXLEY_BUILD_DIR"]
        env = dict(os.environ, HOXLEY_INSTALL_TEST_BUILD="1")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=env,
                       check=True, capture_output=True)
        share = os.path.join(prefix, "share")
        entry = os.path.join(share, "applications", "hoxley-kvl.desktop")
        subprocess.run(["desktop-file-validate", entry], check=True)
        # The README's refresh after an install.
        for command in (["update-mime-database", share + "/mime"],
                        ["update-desktop-database", share + "/applications"]):
            subprocess.run(command, check=True, capture_output=True)
        env = dict(os.environ, HOME=top, XDG_DATA_HOME=top + "/data",
                   XDG_CONFIG_HOME=top + "/config", XDG_DATA_DIRS=share)
        for name in ("XDG_CURRENT_DESKTOP", "XDG_CONFIG_DIRS"):
            env.pop(name, None)
        out = subprocess.run(["gio", "mime", "application/x-kvl"], env=env,
                             capture_output=True, text=True).stdout
        self.assertIn("Registered applications:\n\thoxley-kvl.desktop\n", out)
        # The installed program replaced by one that records how it was started.
        log = os.path.join(top, "argv.log")
        program = os.path.join(prefix, "lib", "hoxley", "hoxley")
        os.remove(program)
        Path(program).write_text("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s.new' && "
                                 "mv '%s.new' '%s'\n" % (log, log, log))
        os.chmod(program, 0o755)
        archive = os.path.join(top, "x=1 50%.Kvl")
        Path(archive).write_bytes(b"KVL5.0")
        subprocess.run(["gio", "launch", entry, archive], env=env, check=True,
                       capture_output=True, timeout=60)
        deadline = time.monotonic() + 60
        while not os.path.exists(log) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(Path(log).read_text() if os.path.exists(log) else None,
                         archive + "\n")

    def test_the_readmes_tools_are_in_the_program_packages(self):
        # The README's install and removal lines call these scripts.
        readme = (TOP / "README.md").read_text()
        scripts = ""
        for name in ("install", "uninstall"):
            self.assertIn('"$clone/scripts/%s"' % name, readme)
            scripts += (TOP / "scripts" / name).read_text()
        program = setup_list()
        owners = {"update-mime-database": "shared-mime-info",
                  "update-desktop-database": "desktop-file-utils",
                  "gtk-update-icon-cache": "gtk-update-icon-cache"}
        for tool, package in owners.items():
            self.assertIn(tool, scripts)
            self.assertIn(package, program)
        # The icon caches of a prefix have no theme index of their own.
        lines = re.findall(r"^\s+(gtk-update-icon-cache .*)$", scripts, re.M)
        self.assertTrue(lines)
        for line in lines:
            self.assertIn("-f -t", line)

    def test_readme_keeps_two_set_up_commands(self):
        readme = (TOP / "README.md").read_text()
        commands = re.findall(r"^    (scripts/\w+)", readme, re.M)
        self.assertEqual(commands, ["scripts/run", "scripts/test"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
