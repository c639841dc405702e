#!/usr/bin/env python3
"""The set-up scripts: the README's apt-get line for users without sudo names exactly the packages
scripts/setup installs for the program, the test packages come on top of those, and scripts/run
builds the program's target only."""
import re
import subprocess
import sys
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

    def test_readme_keeps_two_set_up_commands(self):
        readme = (TOP / "README.md").read_text()
        commands = re.findall(r"^    (scripts/\w+)", readme, re.M)
        self.assertEqual(commands, ["scripts/run", "scripts/test"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
