"""The program as a screen reader sees it: hoxley under a D-Bus session of its own
(dbus-run-session) with Qt's accessibility on, its AT-SPI tree read with pyatspi while the
keyboard drives it. Checked: the tool images are push buttons named by their tool tips, each
enabled one with an action (the New image named "New"); the Options view choices are radio
buttons, the report view checked; the new-archive dialog's type choices are radio buttons named
by their types, whose checked state follows the choice; the Add dialog is a named dialog with
the file-name field; the message box is an alert with its text and a named icon; the folder
dialog of an extraction names its folder list and labels its drive box.

Every window the program opens is then read as a screen reader reads it, each page of its tabs
and of its wizard too: the window a frame, a dialog or an alert with a name; each control a
user can reach named (a combo box by the label it is labelled by), and not by the title of the
group around it; no hidden control and no empty one (no name, no description, nothing inside)
offered: the converter's windows and a failed batch's error list among them. The help
program's window is read the same way, and so are the setup program's
window and its registration window, from a setup program written here with the suite's own
payload writer around the program folder's template.

The case runs itself again under dbus-run-session, in the Python that has pyatspi (the system's,
from python3-pyatspi, when the suite's own lacks it)."""

import argparse
import io
import os
import re
import shutil
import subprocess
import sys
import zipfile

import case_convert
import desktop
import kvl
import setup_payload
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

# A top-level window as a screen reader is told of it.
WINDOW_ROLES = ("frame", "dialog", "alert", "file chooser")
# What only holds other things: the reading goes into these (what Qt's own controls hold, a
# combo box's list or a table's cells, is Qt's).
HOLDER_ROLES = ("filler", "panel", "frame", "dialog", "alert", "tool bar", "status bar",
                "layered pane", "window", "grouping", "file chooser", "page tab")
# The things a reader stops at to say what they are.
CONTROL_ROLES = ("push button", "toggle button", "check box", "radio button", "combo box",
                 "text", "entry", "password text", "list", "list box", "table", "tree",
                 "tree table", "spin button", "slider", "page tab list", "image", "icon",
                 "progress bar", "menu button")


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

    def application(self, program="hoxley"):
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == program:
                return app
        return None

    def window(self, name, what, role=None, program="hoxley"):
        """Waits for a shown top-level object of the program named `name`."""
        found, errors = [], []

        def shown():
            # A window that closes while it is read (the splash, a dialog) fails the read: the
            # tree is read again.
            try:
                app = self.application(program)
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

    # ------------------------------------------------------------ reading a window whole

    def heard_name(self, accessible):
        """What a reader says a control is: its name; a combo box's name on Linux is its
        text, so there it is the label it is labelled by."""
        if accessible.getRoleName() == "combo box":
            return " ".join(name for name in self.labels(accessible) if name)
        return accessible.name

    def faults(self, window):
        """What a screen reader would meet amiss in `window` as it shows now."""
        found = []
        if window.getRoleName() not in WINDOW_ROLES:
            found.append("the window's role is %r" % window.getRoleName())
        if not window.name:
            found.append("the window has no name")
        self._read(window, [], found, 0)
        return found

    def _read(self, accessible, groups, found, depth):
        for i in range(accessible.childCount if depth < 30 else 0):
            child = accessible.getChildAtIndex(i)
            if child is None:
                continue
            role = child.getRoleName()
            where = "%s %r in %s %r" % (role, child.name, accessible.getRoleName(),
                                        accessible.name)
            # A stack's pages other than the one shown are reached through it.
            if not self.has(child, "VISIBLE") and accessible.getRoleName() != "layered pane":
                found.append("hidden, yet offered: " + where)
                continue
            if role in CONTROL_ROLES:
                name = self.heard_name(child)
                if self.has(child, "FOCUSABLE") and self.has(child, "ENABLED") and not name:
                    found.append("no name: " + where)
                elif not name and not child.description and child.childCount == 0:
                    found.append("empty, yet offered: " + where)
                elif name and name in groups and role not in ("image", "icon"):
                    found.append("named by its group: " + where)
            if role in HOLDER_ROLES:
                inner = groups + [child.name] if role == "panel" and child.name else groups
                self._read(child, inner, found, depth + 1)

    def check_window(self, window, what):
        """Raises StepFailed with every fault of `window`, each page of its tabs included."""
        found = ["%s: %s" % (what, fault) for fault in self.faults(window)]
        # Qt marks the current tab of a tab strip as focused (it has no selected state).
        for tab in [t for t in self.descendants(window) if t.getRoleName() == "page tab"]:
            if self.has(tab, "FOCUSED") or not self.has(tab, "ENABLED"):
                continue
            self.press(tab)
            wait_until(lambda: self.has(tab, "FOCUSED"), STEP_SECONDS,
                       "%s: the tab %r current when pressed" % (what, tab.name))
            found += ["%s, tab %r: %s" % (what, tab.name, fault) for fault in self.faults(window)]
        if found:
            raise StepFailed("\n    ".join(found))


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
        # The help program beside it, as an installed program has it.
        shutil.copy(os.path.join(os.path.dirname(case.hoxley), "Wayfinder"),
                    case.program.program_folder)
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
        tree.check_window(main, "the main window")


def check_options(case, tree):
    with case.step("File, Options...: the view choices are radio buttons, the report checked"):
        case.keys.key(case.main, "alt+f", "t")
        dialog = tree.window("Main Options", "the options dialog")
        choices = [tree.named(dialog, "radio button", name) for name in VIEW_CHOICES]
        states = [tree.checked(choice) for choice in choices]
        if states != [True, False, False, False]:
            raise StepFailed("the report view alone checked, the checked states are %r" % states)
        tree.check_window(dialog, "Main Options")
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
        tree.check_window(dialog, "the new-archive dialog")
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
        tree.check_window(dialog, "the Add dialog")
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
        tree.check_window(box, "the message box")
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
        tree.check_window(dialog, "the folder dialog")
        case.keys.key(case.keys.window("^Save to Directory", "the folder dialog"), "Escape")
        case.keys.gone("^Save to Directory", "the folder dialog closed by Escape")


def read_window(case, tree, keys, title, close, program="hoxley", then=None):
    """Opens the window titled `title` by `keys` to the main window, reads it whole (and,
    with `then`, what then(window) leads to), and closes it by `close`."""
    with case.step("%s (%s): read as a screen reader reads it" % (title, "+".join(keys))):
        case.keys.key(case.main, *keys)
        window = tree.window(title, "the window %r" % title, program=program)
        tree.check_window(window, title)
        if then:
            then(window)
        shown = "^%s$" % re.escape(title)
        case.keys.key(case.keys.window(shown, "the window %r" % title), *close)
        case.keys.gone(shown, "the window %r closed by %s" % (title, "+".join(close)))


def wizard_panels(tree):
    """Next > through the Install Creator's panels, each read when it shows."""
    def read(window):
        for panel in ("Make the Installer Info", "Add your files/dependencies",
                      "Program Information"):
            tree.press(tree.named(window, "push button", "Next >"))

            def shown():
                return [p for p in tree.all(window, "panel")
                        if p.name == panel and tree.has(p, "SHOWING")]

            wait_until(shown, STEP_SECONDS, "the panel %r after Next >" % panel)
            tree.check_window(window, "Hoxley Install Creator, panel %r" % panel)
    return read


# The windows opened from the menus without an archive, with the keys that open and close each
# (those of the menu walk).
MENU_WINDOWS = [
    (("alt+f", "Up", "Up", "Up", "Up", "Return"), "Hoxley Install Creator", ("Escape",)),
    (("alt+f", "Up", "Up", "Up", "Return"), "Hoxley File Splitter", ("shift+Tab", "space")),
    (("alt+f", "Up", "Return"), "Encryption Utility", ("alt+x",)),
    (("alt+a", "u"), "QuickView", ("alt+c",)),
    # Without an archive only the two option items are enabled: Up from the first is the other.
    (("alt+a", "Up", "Return"), "VirusScan", ("alt+c",)),
    (("alt+h", "d"), "Tip of the Day", ("alt+c",)),
    (("ctrl+f",), "Frequently asked questions", ("Return",)),
    (("alt+h", "Up", "Up", "Return"), "About Hoxley", ("Return",)),
]


def archive_windows(archive_name, entry_name):
    named = " (%s)" % archive_name
    return [
        (("F7",), "Move Archive" + named, ("alt+c",)),
        (("F8",), "Copy Archive" + named, ("alt+c",)),
        (("shift+F7",), "Rename Archive" + named, ("alt+c",)),
        (("ctrl+b",), "Compression", ("Return",)),
        (("ctrl+p",), "File information (%s)" % entry_name, ("Return",)),
    ]


def read_menu_windows(case, tree):
    for keys, title, close in MENU_WINDOWS:
        then = wizard_panels(tree) if title == "Hoxley Install Creator" else None
        read_window(case, tree, keys, title, close, then=then)
    with case.step("the help program's window (F1), read as a screen reader reads it"):
        case.keys.key(case.main, "F1")
        window = tree.window("Wayfinder - Contents", "the help program's window",
                             program="Wayfinder")
        tree.check_window(window, "Wayfinder - Contents")
        shown = r"^Wayfinder - Contents$"
        case.keys.key(case.keys.window(shown, "the help program's window"), "Escape")
        case.keys.gone(shown, "the help program's window closed by Escape")


def read_archive_windows(case, tree, archive, entry):
    for keys, title, close in archive_windows(os.path.basename(archive), entry):
        if title.startswith("File information"):
            # The list's one row: the cursor cannot move onto it, a blank selects it.
            case.keys.key(case.main, "Tab", "ctrl+Home", "space")
        read_window(case, tree, keys, title, close)


def read_converter(case, tree, old):
    """File, Archive Convertor on an old archive: the converter, the type dialog and the
    progress window, each read when it shows."""
    with case.step("File, Archive Convertor (Alt+F, A) on an old archive: the converter"):
        case.keys.key(case.main, "alt+f", "a")
        case.file_dialog("Open", old)
        tree.check_window(tree.window("Archive Conversion", "the converter"),
                          "Archive Conversion")
    with case.step("Convert: the type dialog"):
        case.keys.key(case.keys.window(case_convert.CONVERTER, "the converter"), "Return")
        title = "Convert archive type into (Select one)"
        tree.check_window(tree.window(title, "the type dialog"), title)
        dialog = case.keys.window(case_convert.TYPE_DIALOG, "the type dialog")
        case.keys.key(dialog, "Tab", "Right", "space")
        case.keys.window(r"^Convert archive type into \(Compression archive\)",
                         "the caption naming the compressed type")
        case.keys.key(dialog, "Return")
    with case.step("the progress window, a dialog, and its OK"):
        progress = tree.window("Please wait...", "the progress window")
        tree.check_window(progress, "Please wait...")
        if progress.getRoleName() != "dialog":
            raise StepFailed("the progress window a dialog, its role is %r"
                             % progress.getRoleName())
        wait_until(lambda: [b for b in tree.all(progress, "push button")
                            if b.name == "OK" and tree.has(b, "SHOWING")],
                   STEP_SECONDS * 3, "OK in the progress window once the conversion is done")
        case.keys.key(case.keys.window(case_convert.PROGRESS, "the progress window"), "Return")
        case.keys.gone(case_convert.PROGRESS, "the progress window closed by OK")


SETUP_INFO = b"[data]\r\ndir=%s\r\ncompany=Maker\r\nversion=2.5\r\npname=My Tool\r\n" \
    b"exename=tool.exe\r\n"
# The pre-install window stays up two seconds after the extraction; the registration window
# pauses two seconds before and after the registrations.
SETUP_SECONDS = STEP_SECONDS + 4


def write_setup_program(case):
    """A setup program of the template beside hoxley, carrying one program file."""
    program_dir = os.path.dirname(case.hoxley)
    install = os.path.join(case.root, "installed")
    programs = io.BytesIO()
    with zipfile.ZipFile(programs, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("tool.exe", b"the installed program\n" * 100)
    entries = [("setupinfo.ini", SETUP_INFO % install.encode()),
               ("DummyIns.ZIP", programs.getvalue())]
    for library in ("Unzip32.dll", "Shortcut32.dll"):
        with open(os.path.join(program_dir, library), "rb") as f:
            entries.append((library, f.read()))
    with open(os.path.join(program_dir, "Installer"), "rb") as f:
        template = f.read()
    path = os.path.join(case.folder("out"), "setup")
    with open(path, "wb") as f:
        f.write(setup_payload.write(template, entries))
    os.chmod(path, 0o755)
    return path


def read_setup_windows(case, tree):
    """The setup program's window and, after Install, its registration window, each read as a
    screen reader reads it; Close, then CLOSE, end it."""
    setup = desktop.Program(write_setup_program(case), case.display.name,
                            case.folder("setup-run"))
    setup.env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    setup.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    try:
        with case.step("the setup program's window, read as a screen reader reads it"):
            setup.start()
            installer = case.keys.window(r"^Installer$", "the setup window", SETUP_SECONDS)
            tree.check_window(tree.window("Installer", "the setup window", program="setup"),
                              "Installer")
        with case.step("Install: the registration window, read as a screen reader reads it"):
            case.keys.key(installer, "Tab", "Tab", "space")
            title = "Registering the dependencies:"
            registration = case.keys.window("^" + re.escape(title), "the registration window")
            tree.check_window(tree.window(title, "the registration window", program="setup"),
                              title)

            def closed():
                case.keys.key(registration, "Tab", "space")
                return not case.keys.visible("^" + re.escape(title))

            wait_until(closed, SETUP_SECONDS, "the registration window closed by Close")
        with case.step("CLOSE ends the setup program"):
            case.keys.key(installer, "space")
            wait_until(lambda: not setup.running(), STEP_SECONDS, "the setup program ended")
    finally:
        setup.stop()


def read_error_list(case, tree, folder, entry):
    """Extract All into `folder`, where a folder holds the entry's name: the batch's error list,
    read as a screen reader reads it, then Close. The folder dialog opens on the folder the
    Open dialog left current, the converted archive's."""
    os.makedirs(os.path.join(folder, entry))
    with case.step("Extract All (Ctrl+I) onto a folder of the entry's name: the error list"):
        case.keys.key(case.main, "ctrl+i")
        case.keys.key(case.keys.window("^Save to Directory$", "the folder dialog"), "Return")
        tree.check_window(tree.window("Errors", "the error list"), "Errors")
        case.keys.key(case.keys.window("^Errors$", "the error list"), "alt+c")
        case.keys.gone("^Errors$", "the error list closed by &Close")
        case.keys.gone("^Save to Directory$", "the folder dialog closed after the batch")
        case.wait_idle("the busy window closed after the batch")


def accessibility_case(args):
    import pyatspi
    case = Case(args, "accessibility", cwd_name="work")
    tree = Tree(pyatspi)
    try:
        source = os.path.join(case.folder("in"), "read aloud.txt")
        with open(source, "wb") as f:
            f.write(b"a file for the screen reader\n" * 20)
        archive = os.path.join(case.folder("archives"), "spoken.Hox")
        old = os.path.join(case.folder("old"), "old.Kvl")
        with open(old, "wb") as f:
            f.write(case_convert.old_archive([(b"older.txt", b"from an older release\n")]))
        start(case)
        check_tool_images(case, tree)
        check_options(case, tree)
        read_menu_windows(case, tree)
        check_new_archive(case, tree, archive)
        check_add(case, tree, archive, source)
        check_message_box(case, tree, archive)
        check_folder_dialog(case, tree)
        read_archive_windows(case, tree, archive, os.path.basename(source))
        read_converter(case, tree, old)
        read_error_list(case, tree, os.path.dirname(old), "older.txt")
        read_setup_windows(case, tree)
        case.exit()
    finally:
        case.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--hoxley", "--art", "--artifacts"):
        parser.add_argument(option, required=True)
    accessibility_case(parser.parse_args())
