"""The program as a screen reader sees it: hoxley under a D-Bus session of its own
(dbus-run-session) with Qt's accessibility on, its AT-SPI tree read with pyatspi while the
keyboard drives it. Checked: the tool images are push buttons named by their tool tips, each
enabled one with an action (the New image named "New"); the Options view choices are radio
buttons, the report view checked; the new-archive dialog's type choices are radio buttons named
by their types, whose checked state follows the choice; the Add dialog is a named dialog with
the file-name field; the message box is an alert with its text and a named icon; the folder
dialog of an extraction names its folder list and labels its drive box.

The case runs itself again under dbus-run-session, in the Python that has pyatspi (the system's,
from python3-pyatspi, when the suite's own lacks it)."""

import argparse
import os
import subprocess
import sys

import kvl
from desktop import StepFailed, wait_until
from hoxley_e2e import (KIND_CAPTIONS, MAIN, SETTINGS, START_SECONDS, STEP_SECONDS, Case,
                        entries_when)

SYSTEM_PYTHON = "/usr/bin/python3"
TOOL_FRAME_NAMES = ("New", "Open Archive", "Main Options", "Exit")
VIEW_CHOICES = ("View archive as a report", "View archive as small icons",
                "View archive as lists", "View archive as normal icons")
TYPE_CHOICES = ("Kordavel Non-Compression archive", "Kordavel Compression archive",
                "Kordavel Algorithm encryption archive", "Kordavel Swap archive")
DELETE_QUESTION = "Are you sure you want to delete this archive?"


def python_with_pyatspi():
    for python in (sys.executable, SYSTEM_PYTHON):
        if os.path.exists(python) and subprocess.run(
                [python, "-c", "import pyatspi"], capture_output=True).returncode == 0:
            return python
    return None


def run(args):
    python = python_with_pyatspi()
    if not python:
        print("e2e accessibility: no Python with pyatspi (the package python3-pyatspi)")
        raise SystemExit(1)
    here = os.path.dirname(os.path.abspath(__file__))
    command = ["dbus-run-session", "--", python, os.path.join(here, "case_accessibility.py"),
               "--hoxley", args.hoxley, "--art", args.art, "--artifacts", args.artifacts]
    done = subprocess.run(command, timeout=170)
    if done.returncode != 0:
        raise SystemExit(done.returncode)


# ---------------------------------------------------------------- the tree

class Tree:
    """The AT-SPI tree of the running hoxley."""

    def __init__(self, pyatspi):
        self.atspi = pyatspi

    def application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "hoxley":
                return app
        return None

    def window(self, name, what, role=None):
        """Waits for a shown top-level object of the program named `name`."""
        found, errors = [], []

        def shown():
            # A window that closes while it is read (the splash, a dialog) fails the read: the
            # tree is read again.
            try:
                app = self.application()
                for i in range(app.childCount if app else 0):
                    child = app.getChildAtIndex(i)
                    if child is not None and child.name == name \
                            and self.has(child, "SHOWING") \
                            and (role is None or child.getRoleName() == role):
                        found[:] = [child]
                        return True
            except Exception as error:  # pyatspi raises GLib's errors of the D-Bus call
                errors[:] = [error]
            return False

        wait_until(shown, STEP_SECONDS, lambda: "%s: a window named %r in the tree, found %r%s"
                   % (what, name, self.window_names(),
                      " (last read failed: %s)" % errors[0] if errors else ""))
        return found[0]

    def window_names(self):
        try:
            app = self.application()
            return [(c.name, c.getRoleName()) for c in
                    (app.getChildAtIndex(i) for i in range(app.childCount if app else 0)) if c]
        except Exception as error:
            return "unreadable (%s)" % error

    def has(self, accessible, state):
        return accessible.getState().contains(getattr(self.atspi, "STATE_" + state))

    def descendants(self, accessible, depth=0):
        for i in range(accessible.childCount if depth < 20 else 0):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                yield child
                yield from self.descendants(child, depth + 1)

    def all(self, accessible, role):
        return [d for d in self.descendants(accessible) if d.getRoleName() == role]

    def named(self, accessible, role, name):
        """The one descendant of that role and name; StepFailed when there is none."""
        matches = [d for d in self.all(accessible, role) if d.name == name]
        if not matches:
            raise StepFailed("a %s named %r; the %ss are named %r"
                             % (role, name, role, [d.name for d in self.all(accessible, role)]))
        return matches[0]

    def labels(self, accessible):
        """The names of the objects `accessible` is labelled by."""
        names = []
        for relation in accessible.getRelationSet():
            if relation.getRelationType() == self.atspi.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names

    def actions(self, accessible):
        try:
            action = accessible.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def press(self, accessible):
        action = accessible.queryAction()
        action.doAction(0)

    def checked(self, accessible):
        return self.has(accessible, "CHECKED")


# ---------------------------------------------------------------- the steps

def start(case):
    with case.step("start Xvfb, hoxley with its accessibility on, the AT-SPI registry"):
        import desktop
        case.display = desktop.Display(STEP_SECONDS)
        case.keys = desktop.Keyboard(case.display.name, STEP_SECONDS)
        case.program = desktop.Program(case.hoxley, case.display.name, case.folder("run"), (),
                                       case.cwd)
        env = case.program.env
        env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.pop("HOXLEY_TEST_MSGBOX")  # the real message box, as a screen reader meets it
        case.program.write_settings(SETTINGS)
        case.program.start()
        case.main = case.keys.window(MAIN, "the main window after the splash", START_SECONDS)


def check_tool_images(case, tree):
    with case.step("the tool images are push buttons named by their tool tips, with an action"):
        main = tree.window("Hoxley 1.0", "the main window", "frame")
        new = tree.named(main, "push button", "New")
        tools = tree.all(new.parent, "push button")
        for name in TOOL_FRAME_NAMES:
            tree.named(new.parent, "push button", name)
        # Without an open archive the archive's tools are disabled: they offer no action.
        for tool in tools:
            if not tool.name or tree.has(tool, "ENABLED") != bool(tree.actions(tool)):
                raise StepFailed("a name on every tool image, an action on each enabled one; "
                                 "%r (%s) has actions %r"
                                 % (tool.name, "enabled" if tree.has(tool, "ENABLED")
                                    else "disabled", tree.actions(tool)))
        if not tree.actions(new):
            raise StepFailed("an action on the New image")


def check_options(case, tree):
    with case.step("File, Options...: the view choices are radio buttons, the report checked"):
        case.keys.key(case.main, "alt+f", "t")
        dialog = tree.window("Main Options", "the options dialog")
        choices = [tree.named(dialog, "radio button", name) for name in VIEW_CHOICES]
        states = [tree.checked(choice) for choice in choices]
        if states != [True, False, False, False]:
            raise StepFailed("the report view alone checked, the checked states are %r" % states)
        case.keys.key(case.keys.window("^Main Options", "the options dialog"), "Escape")
        case.keys.gone("^Main Options", "the options dialog closed by Escape")


def check_new_archive(case, tree, archive):
    with case.step("New Archive: the type choices are named radio buttons, their checks follow"):
        case.keys.key(case.main, "ctrl+n")
        case.file_dialog("Save archive file", archive)
        dialog = tree.window("New archive type (%s)" % KIND_CAPTIONS["plain"],
                             "the new-archive dialog")
        choices = [tree.named(dialog, "radio button", name) for name in TYPE_CHOICES]

        def states():
            return [tree.checked(choice) for choice in choices]

        if states() != [True, False, False, False]:
            raise StepFailed("the plain type alone checked at first, found %r" % states())
        window = case.keys.window(r"^New archive type", "the new-archive dialog")
        case.keys.key(window, "Right", "space")
        wait_until(lambda: states() == [False, True, False, False], STEP_SECONDS,
                   lambda: "the compressed type alone checked after Right and Space, found %r"
                   % states())
        case.keys.key(window, "Return")
        header = kvl.KINDS["compressed"] + b"\0\0\0\0"
        wait_until(lambda: os.path.exists(archive) and open(archive, "rb").read() == header,
                   STEP_SECONDS, "%s holding the 10-byte header %r" % (archive, header))


def check_add(case, tree, archive, source):
    with case.step("Add file: a dialog named as its caption with a file-name field"):
        case.keys.key(case.main, "ctrl+a")
        dialog = tree.window("ADD files to archive", "the Add dialog")
        if dialog.getRoleName() not in ("dialog", "file chooser"):
            raise StepFailed("the Add dialog as a dialog, its role is %r" % dialog.getRoleName())
        fields = [d for d in tree.all(dialog, "text") if tree.has(d, "EDITABLE")]
        if not fields:
            raise StepFailed("an editable text field in the Add dialog")
        case.file_dialog("ADD files to archive", source)
        wait_until(lambda: entries_when(archive, 1), STEP_SECONDS, "the archive with its entry")
        case.wait_idle("the busy window closed after the add")
        case.wait_rows(1, "the archive listed after the add")


def check_message_box(case, tree, archive):
    with case.step("Delete Archive: the question is an alert with its text and a named icon"):
        case.keys.key(case.main, "alt+f", "d")
        box = tree.window("Hoxley", "the message box", "alert")
        if box.description != DELETE_QUESTION:
            raise StepFailed("the alert described by %r, found %r"
                             % (DELETE_QUESTION, box.description))
        icons = [d.name for d in tree.descendants(box)
                 if d.getRoleName() in ("image", "icon") and tree.has(d, "SHOWING")]
        if icons != ["Question"]:
            raise StepFailed("one shown picture named Question, found %r" % icons)
        tree.named(box, "push button", "Yes")
        tree.press(tree.named(box, "push button", "No"))

        def closed():
            names = tree.window_names()
            return isinstance(names, list) and ("Hoxley", "alert") not in names

        wait_until(closed, STEP_SECONDS, "the message box closed by No")
        if not os.path.exists(archive):
            raise StepFailed("%s kept after No" % archive)


def check_folder_dialog(case, tree):
    with case.step("Extract All to Directory: the folder list and the drive box are named"):
        case.keys.key(case.main, "ctrl+i")
        dialog = tree.window("Save to Directory", "the folder dialog")
        tree.named(dialog, "list", "Folders")
        # Qt on Linux names a combo box by its text, as GTK does: its name is the label it is
        # labelled by.
        boxes = tree.all(dialog, "combo box")
        labels = [tree.labels(box) for box in boxes]
        if [["Drives"]] != labels:
            raise StepFailed("one combo box, labelled Drives, found %d labelled %r"
                             % (len(boxes), labels))
        case.keys.key(case.keys.window("^Save to Directory", "the folder dialog"), "Escape")
        case.keys.gone("^Save to Directory", "the folder dialog closed by Escape")


def accessibility_case(args):
    import pyatspi
    case = Case(args, "accessibility", cwd_name="work")
    tree = Tree(pyatspi)
    try:
        source = os.path.join(case.folder("in"), "read aloud.txt")
        with open(source, "wb") as f:
            f.write(b"a file for the screen reader\n" * 20)
        archive = os.path.join(case.folder("archives"), "spoken.Hox")
        start(case)
        check_tool_images(case, tree)
        check_options(case, tree)
        check_new_archive(case, tree, archive)
        check_add(case, tree, archive, source)
        check_message_box(case, tree, archive)
        check_folder_dialog(case, tree)
        case.exit()
    finally:
        case.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--hoxley", "--art", "--artifacts"):
        parser.add_argument(option, required=True)
    accessibility_case(parser.parse_args())
