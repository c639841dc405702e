"""The program installed with `cmake --install` into a prefix of its own and started from there
with its program folder read-only: Settings.ini lands in $XDG_CONFIG_HOME/hoxley, the tip
setting cleared in the first run holds in the second, the program folder never changes, and
the README's removal steps leave none of the installed files behind."""

import os
import re
import stat
import subprocess

import desktop
from desktop import StepFailed, wait_until
from hoxley_e2e import MAIN, START_SECONDS, STEP_SECONDS, Case

TIPS = r"^Tip of the Day$"
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def listing(top):
    found = set()
    for folder, _, files in os.walk(top):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def removal_steps():
    """The README's removal commands: the indented lines after "To remove every installed file"."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    block = text.split("To remove every installed file", 1)[1].split("\n\n", 2)[1]
    return [line.strip() for line in block.splitlines() if line.strip()]


def read_only(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        os.chmod(path, os.stat(path).st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))
    os.chmod(folder, 0o555)


def installed_program(case, prefix):
    program = desktop.Program(os.path.join(prefix, "bin", "hoxley"), case.display.name,
                              case.folder("run"), (), case.cwd, case.answers)
    del program.env["HOXLEY_PROGRAM_DIR"]  # the installed program finds its own folder
    return program


def settings_text(program):
    path = os.path.join(program.env["XDG_CONFIG_HOME"], "hoxley", "Settings.ini")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return None


def run(args):
    case = Case(args, "install")
    build = os.path.dirname(os.path.dirname(os.path.abspath(args.hoxley)))
    prefix = case.folder("prefix")
    try:
        case.display = desktop.Display(STEP_SECONDS)
        case.keys = desktop.Keyboard(case.display.name, STEP_SECONDS)
        case.program = installed_program(case, prefix)
        case.ended = True  # not started yet
        with case.step("cmake --install into a prefix of its own"):
            before = listing(prefix)
            subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            folder = os.path.join(prefix, "lib", "hoxley")
            for name in ("hoxley", "Wayfinder", "Installer", "zip32.dll", "Unzip32.dll", "Shortcut32.dll"):
                if not os.path.isfile(os.path.join(folder, name)):
                    raise StepFailed("%s in the program folder %s" % (name, folder))
            for name in ("bin/hoxley", "share/applications/hoxley-kvl.desktop",
                         "share/mime/packages/hoxley-kvl.xml",
                         "share/icons/hicolor/48x48/apps/hoxley.png",
                         "share/icons/hicolor/48x48/mimetypes/application-x-kvl.png"):
                if not os.path.exists(os.path.join(prefix, name)):
                    raise StepFailed("%s under the prefix" % name)
            entry = os.path.join(prefix, "share/applications/hoxley-kvl.desktop")
            subprocess.run(["desktop-file-validate", entry], check=True)
            read_only(folder)
            program_files = listing(folder)

        case.ended = False
        with case.step("first start: the tip; Show tips at startup cleared, Close"):
            case.program.start()
            tips = case.keys.window(TIPS, "the tip at the first start", START_SECONDS)
            case.keys.key(tips, "space", "alt+c")
            case.keys.gone(TIPS, "the tip closed")
            wait_until(lambda: re.search(r"\[TipSettings\]\nReport=0", settings_text(case.program)
                                         or ""), STEP_SECONDS,
                       "Settings.ini in the config folder holding Report=0")
            case.main = case.keys.window(MAIN, "the main window", START_SECONDS)
        case.exit()

        with case.step("second start: no tip, the main window at once"):
            case.ended = False
            case.program.start()
            case.main = case.keys.window(MAIN, "the main window", START_SECONDS)
            if case.keys.visible(TIPS):
                raise StepFailed("no tip once Show tips at startup was cleared")
        case.exit()

        case.ended = True
        with case.step("the program folder unchanged, no Settings.ini in it"):
            if listing(folder) != program_files:
                raise StepFailed("program folder %r, was %r" % (sorted(listing(folder)),
                                                                sorted(program_files)))

        with case.step("the README's removal steps leave none of the installed files"):
            os.chmod(folder, 0o755)
            for line in removal_steps():
                command = line.replace("~/.local", prefix).replace("build/", build + "/")
                subprocess.run(["bash", "-c", command], check=True)
            left = listing(prefix) - before
            if left or os.path.exists(folder):
                raise StepFailed("nothing left under the prefix, found %r" % sorted(left))
    finally:
        case.close()
