"""The program installed with `cmake --install` into a prefix of its own after a run of the
build-tree hoxley, and started from there with its program folder read-only: the installed
entry is the one GIO and xdg-mime pick for archives, before and after the installed program
ran; Settings.ini lands in $XDG_CONFIG_HOME/hoxley, the tip setting cleared in the first run
holds in the second, the program folder never changes, and the README's removal steps, run in
the test's prefix and private XDG folders beside another program's files, leave the file lists
as they were and no file that names Hoxley or its file type."""

import os
import re
import shlex
import stat
import subprocess

import desktop
from desktop import StepFailed, wait_until
from hoxley_e2e import MAIN, SETTINGS, START_SECONDS, STEP_SECONDS, Case

TIPS = r"^Tip of the Day$"
INSTALLED = "hoxley-kvl.desktop"
OTHER_DEFAULTS = "[Default Applications]\nimage/png=viewer.desktop\n"
OTHER_PACKAGE = """<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-other"><comment>Other</comment><glob pattern="*.oth"/></mime-type>
</mime-info>
"""
OTHER_ENTRY = ("[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\n"
               "MimeType=text/x-other;\n")
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
README = os.path.join(TOP, "README.md")
ART = os.path.join(TOP, "src", "common", "art")


def listing(top):
    found = set()
    for folder, _, files in os.walk(top):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def readme_block(words):
    """The README's commands in the indented block after the paragraph that holds `words`."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    block = text.split(words, 1)[1].split("\n\n", 2)[1]
    lines = [line[4:] for line in block.splitlines() if line.strip()]
    if not all(line.startswith("    ") for line in block.splitlines() if line.strip()):
        raise StepFailed("an indented block of commands after %r" % words)
    return lines


def run_readme(words, env, prefix, build):
    """Runs a README block as a user would, from a folder outside the clone: the one-user lines
    (those without sudo), with the clone's folder for `clone` and the test's prefix for
    ~/.local; an install installs `build`, the build under test, as it stands."""
    lines = []
    for line in readme_block(words):
        if line.startswith("sudo "):
            continue
        if line.startswith("clone="):
            line = "clone=%s" % shlex.quote(os.path.abspath(TOP))
        lines.append(line.replace("~/.local", shlex.quote(prefix)))
    # The README asks for `clone` to be set where its block does not set it.
    script = "set -eu\nclone=%s\n" % shlex.quote(os.path.abspath(TOP)) + "\n".join(lines) + "\n"
    env = dict(env, HOXLEY_INSTALL_FROM=build, HOXLEY_INSTALL_TEST_BUILD="1")
    done = subprocess.run(["bash", "-c", script], env=env, capture_output=True, text=True,
                          cwd=env["HOME"])
    if done.returncode != 0:
        raise StepFailed("the README's lines after %r: %s" % (words, done.stdout + done.stderr))


INSTALL = "Install for yourself or for everyone"
REMOVE_INSTALL = "To remove an install"
REMOVE_USER = "Then, as every user who ran Hoxley"


def other_program(share, env):
    """Another program's desktop entry, MIME package and icon, with the caches refreshed."""
    for name, text in (("applications/other.desktop", OTHER_ENTRY),
                       ("mime/packages/other.xml", OTHER_PACKAGE)):
        os.makedirs(os.path.dirname(os.path.join(share, name)), exist_ok=True)
        with open(os.path.join(share, name), "w") as f:
            f.write(text)
    icon = os.path.join(share, "icons/hicolor/48x48/apps/other.png")
    os.makedirs(os.path.dirname(icon), exist_ok=True)
    with open(os.path.join(ART, "busy-folder.png"), "rb") as f:
        picture = f.read()
    with open(icon, "wb") as f:
        f.write(picture)
    for command in (["update-mime-database", share + "/mime"],
                    ["update-desktop-database", share + "/applications"],
                    ["gtk-update-icon-cache", "-q", "-f", "-t", share + "/icons/hicolor"]):
        subprocess.run(command, env=env, check=True, capture_output=True)


def naming_us(tops):
    """Files below the folders whose name or bytes name Hoxley or its file type."""
    found = []
    for top in tops:
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    data = f.read().lower()
                if b"kvl" in data or b"hoxley" in data or "hoxley" in path[len(top):].lower():
                    found.append(path)
    return found


def default_handlers(env):
    """The handler of application/x-kvl as gio and xdg-mime see it."""
    gio = subprocess.run(["gio", "mime", "application/x-kvl"], env=env, capture_output=True,
                         text=True).stdout
    first = gio.splitlines()[0] if gio else ""
    xdg = subprocess.run(["xdg-mime", "query", "default", "application/x-kvl"], env=env,
                         capture_output=True, text=True).stdout.strip()
    return first.rsplit(" ", 1)[-1], xdg


def check_installed_wins(env, when):
    # The id alone would not tell: an entry of that id in the user's folder hides the install's.
    shadow = os.path.join(env["XDG_DATA_HOME"], "applications", INSTALLED)
    if os.path.exists(shadow):
        raise StepFailed("no %s hiding the install's entry %s" % (shadow, when))
    got = default_handlers(env)
    if got != (INSTALLED, INSTALLED):
        raise StepFailed("gio and xdg-mime pick %s %s, they picked %r" % (INSTALLED, when, got))


def read_only(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        os.chmod(path, os.stat(path).st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))
    os.chmod(folder, 0o555)


def on_the_desktop(program, case, prefix):
    """Registers with the desktop: the prefix is a system data folder, no session's desktop."""
    env = program.env
    env["HOXLEY_DESKTOP_INTEGRATION"] = "1"
    del env["HOXLEY_REGISTRY_FILE"]  # the registry values where a user's program keeps them
    env["XDG_DATA_DIRS"] = os.path.join(prefix, "share") + ":" + case.folder("sysdata")
    env["XDG_CONFIG_DIRS"] = case.folder("sysconfig")
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "GNOME_DESKTOP_SESSION_ID"):
        env.pop(name, None)
    return program


def installed_program(case, prefix):
    program = desktop.Program(os.path.join(prefix, "bin", "hoxley"), case.display.name,
                              case.folder("run"), (), case.cwd, case.answers)
    del program.env["HOXLEY_PROGRAM_DIR"]  # the installed program finds its own folder
    return on_the_desktop(program, case, prefix)


def build_tree_program(case, prefix):
    program = desktop.Program(case.hoxley, case.display.name, case.folder("run"), (), case.cwd,
                              case.answers)
    program.write_settings(SETTINGS)
    return on_the_desktop(program, case, prefix)


def settings_text(program):
    path = os.path.join(program.env["XDG_CONFIG_HOME"], "hoxley", "Settings.ini")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return None


def everything_below(top):
    found = []
    for folder, folders, files in os.walk(top):
        found += [os.path.relpath(os.path.join(folder, n), top) for n in folders + files]
    return sorted(found)


def alone(case, build):
    """Where nothing else was ever installed: the install, a build-tree run and the README's
    removal leave the prefix with its empty standard folders alone, and the data and config
    folders empty."""
    prefix = case.folder("prefix-alone")
    program = desktop.Program(case.hoxley, case.display.name, case.folder("run-alone"), (),
                              case.cwd, case.answers)
    program.write_settings(SETTINGS)
    case.program = on_the_desktop(program, case, prefix)
    env = case.program.env
    case.ended = True
    with case.step("alone: the README's install line"):
        run_readme(INSTALL, env, prefix, build)
    case.ended = False
    with case.step("alone: a build-tree run registers the file type"):
        case.program.start()
        case.main = case.keys.window(MAIN, "the build-tree main window", START_SECONDS)
    case.exit()
    with case.step("alone: the README's removal leaves nothing of Hoxley"):
        for words in (REMOVE_INSTALL, REMOVE_USER):
            run_readme(words, env, prefix, build)
        left = {"the prefix": [p for p in everything_below(prefix)
                               if p not in ("bin", "lib", "share")],
                "the data folder": everything_below(env["XDG_DATA_HOME"]),
                "the config folder": everything_below(env["XDG_CONFIG_HOME"]),
                "the runtime folder": everything_below(env["XDG_RUNTIME_DIR"])}
        left = {k: v for k, v in left.items() if v}
        if left:
            raise StepFailed("nothing left below the folders; found %r" % left)


def run(args):
    case = Case(args, "install")
    build = os.path.dirname(os.path.dirname(os.path.abspath(args.hoxley)))
    prefix = case.folder("prefix")
    try:
        case.display = desktop.Display(STEP_SECONDS)
        case.keys = desktop.Keyboard(case.display.name, STEP_SECONDS)
        case.program = build_tree_program(case, prefix)
        env = case.program.env
        tops = [os.path.join(prefix, "share"), env["XDG_DATA_HOME"], env["XDG_CONFIG_HOME"],
                env["XDG_RUNTIME_DIR"], env["TMPDIR"]]
        other_program(os.path.join(prefix, "share"), env)
        other_program(env["XDG_DATA_HOME"], env)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write(OTHER_DEFAULTS)
        before = {top: listing(top) for top in tops + [prefix]}

        with case.step("a build-tree run registers the file type"):
            case.program.start()
            case.main = case.keys.window(MAIN, "the build-tree main window", START_SECONDS)
        case.exit()
        case.program = installed_program(case, prefix)
        case.ended = True  # not started yet
        with case.step("the README's install line, into a prefix of its own"):
            run_readme(INSTALL, case.program.env, prefix, build)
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

        with case.step("after the install's refresh of the caches, the install's entry wins"):
            check_installed_wins(case.program.env, "before the installed program ran")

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

        with case.step("after the installed program ran, its entry still wins"):
            check_installed_wins(case.program.env, "after the installed program ran")

        with case.step("the README's removal steps leave no file of ours"):
            os.chmod(folder, 0o755)
            for words in (REMOVE_INSTALL, REMOVE_USER):
                run_readme(words, case.program.env, prefix, build)
            for top in tops + [prefix]:
                now = listing(top)
                if now != before[top]:
                    raise StepFailed("the files below %s as before; new %r, gone %r" % (
                        top, sorted(now - before[top]), sorted(before[top] - now)))
            if os.path.exists(folder):
                raise StepFailed("the program folder %s removed" % folder)
            left = naming_us(tops)
            if left:
                raise StepFailed("no file naming Hoxley or .Kvl left, found %r" % left)
            with open(os.path.join(case.program.env["XDG_CONFIG_HOME"], "mimeapps.list")) as f:
                if f.read() != OTHER_DEFAULTS:
                    raise StepFailed("mimeapps.list as it was")

        alone(case, build)
    finally:
        case.close()
