#!/usr/bin/env python3
"""End-to-end cases of hoxley: the real program on a private Xvfb display, driven through the
keyboard and typed file names, its archives and extracted files checked on disk with the
suite's own Kvl reader and writer (kvl.py).

    hoxley_e2e.py --hoxley PATH --art FOLDER --artifacts FOLDER CASE

CASE is create-<kind>, names-<kind> (kind: plain, compressed, encrypted, swap), busy or
install-creator (which needs --program-dir, the build's program folder with the libraries). A step
that fails ends the case at once: it prints the step and what was expected, and saves a
screenshot of that moment into the artefacts folder ($HOXLEY_SCREENSHOTS when set).
"""

import argparse
import calendar
import contextlib
import hashlib
import importlib
import io
import os
import random
import shutil
import sys
import tempfile
import time
import zipfile

import desktop
import kvl
import screen
import setup_payload
from desktop import StepFailed, wait_until

STEP_SECONDS = float(os.environ.get("HOXLEY_E2E_STEP_SECONDS", "10"))
# The splash window stays up for three seconds before the main window shows.
START_SECONDS = STEP_SECONDS + 3
LONG_ADD_SECONDS = 90
LOCAL_OFFSET = 5 * 3600 + 30 * 60  # the program's TZ, XST-5:30

MAIN = r"^Hoxley 1\.0"
BUSY = r"^Processing please wait\.\.\."
KIND_CAPTIONS = {
    "plain": "Non-Compression archive",
    "compressed": "Compression archive",
    "encrypted": "Algorithm encryption archive",
    "swap": "Swap archive",
}
KIND_INDEX = {"plain": 0, "compressed": 1, "encrypted": 2, "swap": 3}

# A settings file as the options dialog writes it: report view, the extraction folder asked
# each time, no question before extracting, no tip at start-up; level 6 from the compression
# dialog.
SETTINGS = """[Settings]
Report=True
SmallIcons=False
Lists=False
NormalIcons=False
Sort=1
Grid=1
Prompt=True
SendTo=False
ExPath=
Warn=0
[TipSettings]
Report=0
[Compression]
Level=6
"""

DELETE_QUESTION = "Are you sure you want to delete this archive?"


class Case:
    def __init__(self, args, name, answers="", cwd_name="work"):
        self.name = name
        self.hoxley = args.hoxley
        self.art = args.art
        self.artifacts = os.environ.get("HOXLEY_SCREENSHOTS") or args.artifacts
        self.root = tempfile.mkdtemp(prefix="hoxley-e2e-")
        self.cwd = self.folder(cwd_name)
        self.display = None
        self.window_manager = None
        self.keys = None
        self.program = None
        self.main = None
        self.step_number = 0
        self.expected_messages = []
        self.answers = answers
        self.arguments = ()  # the program's command line
        self.ended = False

    def folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    # ------------------------------------------------------------ steps

    @contextlib.contextmanager
    def step(self, description):
        self.step_number += 1
        try:
            yield
            self.check_after_step()
        except (StepFailed, kvl.FormatError, OSError) as failure:
            self.fail(description, failure)
        except Exception as error:  # a fault of the suite itself, reported the same way
            self.fail(description, "the suite itself raised %s: %s"
                      % (type(error).__name__, error))

    def check_after_step(self):
        shown = [m[2] if len(m) > 2 else repr(m) for m in self.program.messages()]
        extra = shown[len(self.expected_messages):]
        if shown[:len(self.expected_messages)] != self.expected_messages or extra:
            raise StepFailed("message boxes %r, expected %r" % (shown, self.expected_messages))
        if not self.ended and not self.program.running():
            raise StepFailed("the program ended (exit code %s)" % self.program.process.returncode)

    def fail(self, description, failure):
        lines = ["e2e %s: step %d (%s) FAILED" % (self.name, self.step_number, description),
                 "  expected: %s" % failure]
        picture = self.screenshot()
        if picture:
            lines.append("  screenshot: %s" % picture)
        if self.program:
            lines.append("  message boxes: %r" % (self.program.messages(),))
            tail = self.program.output_tail().strip()
            if tail:
                lines.append("  program output:\n    " + tail.replace("\n", "\n    "))
        print("\n".join(lines), flush=True)
        raise SystemExit(1)

    def screenshot(self):
        if not self.display:
            return None
        try:
            os.makedirs(self.artifacts, exist_ok=True)
            path = os.path.join(self.artifacts, "%s-step%d.png" % (self.name, self.step_number))
            screen.grab(self.display.name).save_png(path)
            return path
        except Exception as error:  # the screenshot only helps; the failure is reported anyway
            print("  (no screenshot: %s)" % error)
            return None

    # ------------------------------------------------------------ program

    def start(self, env=None):
        """Starts the display and the program, with `env` added to the program's environment."""
        with self.step("start Xvfb and hoxley"):
            self.display = desktop.Display(STEP_SECONDS)
            self.keys = desktop.Keyboard(self.display.name, STEP_SECONDS)
            self.program = desktop.Program(self.hoxley, self.display.name, self.folder("run"),
                                           self.arguments, self.cwd, self.answers)
            self.program.write_settings(SETTINGS)
            self.program.env.update(env or {})
            self.program.start()
            self.main = self.keys.window(MAIN, "the main window after the splash",
                                         START_SECONDS)

    def exit(self):
        with self.step("Exit (Ctrl+X) ends the program"):
            self.ended = True
            self.keys.key(self.main, "ctrl+x")
            wait_until(lambda: not self.program.running(), STEP_SECONDS,
                       "the program ended by Exit")

    def start_window_manager(self):
        """Starts the window manager that HOXLEY_E2E_WINDOW_MANAGER names, if any, on the case's
        display; True when one runs."""
        command = os.environ.get("HOXLEY_E2E_WINDOW_MANAGER")
        if command:
            with self.step("start the window manager %s" % command):
                self.window_manager = desktop.WindowManager(
                    command, self.display.name, self.folder("window-manager"), STEP_SECONDS)
        return self.window_manager is not None

    def close(self):
        if self.program:
            self.program.stop()
        if self.window_manager:
            self.window_manager.stop()
        if self.display:
            self.display.stop()
        if os.environ.get("HOXLEY_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)

    # ------------------------------------------------------------ driving

    def file_dialog(self, title, path, confirm=False):
        """Types a full path into the name field of the file dialog titled `title`; with
        `confirm`, answers the question that the dialog then asks (titled as the dialog) with
        its default button, Yes."""
        dialog = self.keys.window("^%s" % title, "the dialog \"%s\"" % title)
        self.keys.key(dialog, "ctrl+a")
        self.keys.type(dialog, path)
        self.keys.key(dialog, "Return")
        if confirm:
            asked = []

            def question():
                asked[:] = [w for w in self.keys.visible("^%s" % title) if w != dialog]
                return asked

            wait_until(question, STEP_SECONDS, "the question of the dialog \"%s\"" % title)
            self.keys.key(asked[0], "Return")
        self.keys.gone("^%s" % title, "the dialog \"%s\" accepted %s" % (title, path))

    def select_row(self, row=0, rows=0, search=None):
        """Puts the focus into the file list and selects a row: the row-th of `rows` (at least
        two), or the first whose name starts with `search` (a text without blanks: a blank
        toggles the selection) when that is not the first row."""
        # Tab reaches the list from the window (or the next cell within it) and Ctrl+Home its
        # first cell; only a move of the cursor selects, so the last key always moves it.
        keys = ["Tab", "ctrl+Home"]
        if search is None:
            keys += ["Down"] * row if row == rows - 1 else ["Down"] * (row + 1) + ["Up"]
        self.keys.key(self.main, *keys)
        if search:
            self.keys.type(self.main, search)

    def wait_rows(self, count, what):
        """Waits until the file list shows `count` rows: the command that lists the archive
        has then ended, and keys sent after it reach the list it filled."""
        shown = []

        def rows():
            shown.append(list_rows(screen.grab(self.display.name),
                                   self.keys.geometry(self.main)))
            return shown[-1] == count

        wait_until(rows, STEP_SECONDS, lambda: "%s: the list showing %d rows, not %d"
                   % (what, count, shown[-1]))

    def wait_idle(self, what):
        self.keys.gone(BUSY, what)


def list_rows(picture, main_rect):
    """The number of rows the file list shows: the lines of dark text in its first column,
    counted below the tool frame, less the column header."""
    x, y, width, height = main_rect
    # The first column's text, right of the row icons and the scroll bar's arrow.
    left, right = x + 24, min(x + 140, x + width)
    bands, inside, gap = 0, False, 0
    for row in range(y + 80, y + height - 25):
        dark = any(sum(picture.pixel(col, row)) < 240 for col in range(left, right))
        if dark:
            if not inside:
                bands += 1
            inside, gap = True, 0
        else:
            gap += 1
            if gap >= 4:
                inside = False
    return max(bands - 1, 0)


def entries_when(path, count):
    """The archive's entries once it reads whole with `count` entries; None before."""
    try:
        entries = kvl.read(path)[1]
    except (OSError, kvl.FormatError):
        return None
    return entries if len(entries) == count else None


def check_entry(kind, entry, name, data):
    """Raises StepFailed unless entry is the stored form of a file `name` holding `data`."""
    if entry.name != name:
        raise StepFailed("entry name %r, expected %r" % (entry.name, name))
    if entry.original != len(data):
        raise StepFailed("%r: original size %d, expected %d" % (name, entry.original, len(data)))
    expected = kvl.encode_block(kind, data)
    if entry.block == expected:
        return
    try:
        decoded = kvl.decode_block(kind, entry)
    except Exception as error:
        raise StepFailed("%r: the stored block does not decode as %s (%s)" % (name, kind, error))
    if decoded != data:
        hint = " (stored as the plain bytes)" if entry.block == data else ""
        raise StepFailed("%r: the stored block decodes to other bytes than the file's%s"
                         % (name, hint))
    raise StepFailed("%r: holds the file's bytes, but not as zlib level %d writes them"
                     % (name, kvl.LEVEL))


def check_times(entry, path, before, after):
    """Created: the file's time in UTC; added: the local time of the add."""
    def shown(seconds):
        return time.strftime("%d/%m/%Y %H:%M:%S", time.gmtime(seconds))

    fields = kvl.created_fields(entry.created)
    if not fields:
        raise StepFailed("%r: created text %r" % (entry.name, entry.created))
    file_time = os.stat(path).st_mtime
    if abs(calendar.timegm(fields) - file_time) > 2:
        raise StepFailed("%r: created %r, expected the file's time in UTC, %s"
                         % (entry.name, entry.created, shown(file_time)))
    try:
        added = calendar.timegm(time.strptime(entry.added, "%d/%m/%Y %H:%M:%S")) - LOCAL_OFFSET
    except ValueError:
        added = None
    if added is None or not before - 2 <= added <= after + 2:
        raise StepFailed("%r: added %r, expected the local time of the add, %s"
                         % (entry.name, entry.added, shown(before + LOCAL_OFFSET)))


def files_in(folder):
    """{name bytes: contents} of the files in folder."""
    out = {}
    for name in os.listdir(os.fsencode(folder)):
        with open(os.path.join(os.fsencode(folder), name), "rb") as f:
            out[name] = f.read()
    return out


# ---------------------------------------------------------------- create-<kind>

def input_files():
    """The files added by the create cases: (name, bytes)."""
    rng = random.Random(1101)
    text = "".join("Line %d: the quick brown fox jumps over the lazy dog.\n" % (i % 97)
                   for i in range(6000)).encode()
    return [
        ("one byte.bin", b"\x00"),
        ("million.bin", rng.randbytes(1000001)),
        ("story.txt", text),
        ("name with blanks.txt", b"blanks in the name\n" * 3),
    ]


def new_archive(case, archive, kind):
    """New Archive (Ctrl+N), saved as `archive`, of the given kind, by keys alone; waits for
    the archive's header."""
    case.keys.key(case.main, "ctrl+n")
    case.file_dialog("Save archive file", archive)
    dialog = case.keys.window(r"^New archive type", "the new-archive dialog")
    if kind != "plain":
        # The focus starts on the first type picture: the arrows move it to the others and
        # Space chooses the one it is on.
        case.keys.key(dialog, *["Right"] * KIND_INDEX[kind], "space")
    case.keys.window(r"^New archive type \(%s\)" % KIND_CAPTIONS[kind],
                     "the dialog caption naming the %s type" % kind)
    case.keys.key(dialog, "Return")
    header = kvl.KINDS[kind] + b"\0\0\0\0"
    wait_until(lambda: os.path.exists(archive) and open(archive, "rb").read() == header,
               STEP_SECONDS, "%s holding the 10-byte header %r" % (archive, header))


def create_case(args, kind):
    case = Case(args, "create-" + kind, answers="yes", cwd_name="all")
    try:
        inputs = case.folder("in")
        archive = os.path.join(case.folder("archives"), "new %s.Hox" % kind)
        files = input_files()
        for name, data in files:
            with open(os.path.join(inputs, name), "wb") as f:
                f.write(data)
        case.start()

        with case.step("New Archive (Ctrl+N), save as %s, type %s" % (archive, kind)):
            new_archive(case, archive, kind)

        for count, (name, data) in enumerate(files, 1):
            path = os.path.join(inputs, name)
            with case.step("Add file (Ctrl+A) %s" % path):
                before = time.time()
                case.keys.key(case.main, "ctrl+a")
                case.file_dialog("ADD files to archive", path)
                entries = wait_until(lambda: entries_when(archive, count), STEP_SECONDS,
                                     "the archive with %d entries" % count)
                case.wait_idle("the busy window closed after the add")
                case.wait_rows(count, "the archive listed after the add")
                check_times(entries[-1], path, before, time.time())

        with case.step("the archive holds every file's bytes in the %s form" % kind):
            entries = kvl.read(archive)[1]
            if len(entries) != len(files):
                raise StepFailed("%d entries, expected %d" % (len(entries), len(files)))
            for entry, (name, data) in zip(entries, files):
                check_entry(kind, entry, name.encode(), data)

        with case.step("Close (Ctrl+L), then Open (Ctrl+O) %s" % archive):
            case.keys.key(case.main, "ctrl+l")
            case.wait_rows(0, "the archive closed")
            case.keys.key(case.main, "ctrl+o")
            case.file_dialog("Open archive file", archive)
            case.wait_rows(len(files), "the archive listed again")

        name, data = files[3]
        target = os.path.join(case.folder("one"), "saved " + name)
        with case.step("Extract selected file (Ctrl+E) %r to %s" % (name, target)):
            case.select_row(search="name")
            case.keys.key(case.main, "ctrl+e")
            case.file_dialog("Save file", target)
            wait_until(lambda: os.path.exists(target) and open(target, "rb").read() == data,
                       STEP_SECONDS, "%s holding the entry's %d bytes" % (target, len(data)))
            case.wait_idle("the busy window closed after the extraction")

        with case.step("Extract All to Directory (Ctrl+I), OK in the folder dialog"):
            case.keys.key(case.main, "ctrl+i")
            folders = case.keys.window("^Save to Directory", "the folder dialog")
            case.keys.key(folders, "Return")
            expected = {n.encode(): d for n, d in files}
            wait_until(lambda: files_in(case.cwd) == expected, STEP_SECONDS,
                       lambda: "%s holding exactly the %d files with their bytes, found %r"
                       % (case.cwd, len(files), sorted(files_in(case.cwd))))
            case.wait_idle("the busy window closed after extracting all")
            case.keys.gone("^Save to Directory", "the folder dialog closed")

        with case.step("Delete Archive (File menu), answered Yes"):
            case.expected_messages.append(DELETE_QUESTION)
            case.keys.key(case.main, "alt+f", "d")
            wait_until(lambda: not os.path.exists(archive), STEP_SECONDS,
                       "%s deleted" % archive)

        case.exit()
    finally:
        case.close()


# ---------------------------------------------------------------- names-<kind>

# Stored names and the names their extracted files get: one in Windows-1252 (not UTF-8), one in
# UTF-8 that differs from it by one accent, and one whose byte is Windows-1252's euro sign.
NAMED_ENTRIES = [
    (b"caf\xe9.txt", "café.txt"),
    ("cafè.txt".encode(), "cafè.txt"),
    (b"\x80uro.txt", "€uro.txt"),
]


def names_case(args, kind):
    case = Case(args, "names-" + kind, cwd_name="out")
    try:
        archive = os.path.join(case.folder("archives"), "names.Hox")
        contents = {stored: ("entry %d, stored as %r\n" % (i, stored)).encode() * (i + 1)
                    for i, (stored, _) in enumerate(NAMED_ENTRIES)}
        kvl.write(archive, kind, [(stored, contents[stored]) for stored, _ in NAMED_ENTRIES])
        case.arguments = (archive,)
        case.start()
        with case.step("the archive named on the command line is listed"):
            case.wait_rows(len(NAMED_ENTRIES), "the archive listed at start-up")

        for row in range(len(NAMED_ENTRIES)):
            with case.step("row %d: Extract selected file (Ctrl+E), Save under its name" % row):
                case.select_row(row, len(NAMED_ENTRIES))
                case.keys.key(case.main, "ctrl+e")
                dialog = case.keys.window("^Save file", "the Save dialog")
                case.keys.key(dialog, "Return")
                case.keys.gone("^Save file", "the Save dialog accepted the entry's name")
                wait_until(lambda: len(os.listdir(case.cwd)) == row + 1, STEP_SECONDS,
                           "%d extracted files in %s" % (row + 1, case.cwd))
                case.wait_idle("the busy window closed after the extraction")

        with case.step("each extracted file has its decoded name and its own bytes"):
            expected = {shown.encode(): contents[stored] for stored, shown in NAMED_ENTRIES}
            found = files_in(case.cwd)
            if sorted(found) != sorted(expected):
                raise StepFailed("the files %r, found %r" % (sorted(expected), sorted(found)))
            wrong = [name for name in expected if found[name] != expected[name]]
            if wrong:
                raise StepFailed("each file holding its own entry's bytes; %r do not" % wrong)

        case.exit()
    finally:
        case.close()


# ---------------------------------------------------------------- busy

def busy_grab_shows_work(case, busy, main_rect):
    """Grabs the screen: (what it lacks of the busy window painted and the red light, or None
    when the busy window has closed; the grab)."""
    picture = screen.grab(case.display.name)
    where = case.keys.geometry(busy)
    if where is None or not case.keys.visible(BUSY):
        return None, picture
    # The busy window's own contents: a grab of the whole screen shows a window of this
    # program black where it lies over another one of its windows on a display without a
    # window manager (any Qt program does so there, also one that runs its event loop).
    try:
        inside = screen.grab(case.display.name, window=busy)
    except OSError:
        return None, picture
    w, h = inside.width, inside.height
    missing = []
    for png, what in (("busy-folder.png", "the busy window's folder picture"),
                      ("tool09.png", "the compressed-archive picture")):
        if not screen.find_picture(inside, (0, 0, w, h), os.path.join(case.art, png)):
            missing.append(what)
    # The step text: the line of the window below the pictures holds dark text on the light
    # window background.
    colours = inside.colours((0, 64, w, 29))
    if not (any(sum(c) < 240 for c in colours) and any(sum(c) > 600 for c in colours)):
        missing.append("the step text")
    mx, my, mw, mh = main_rect
    status_bar = (mx, my + mh - 30, mw, 30)
    if not screen.find_picture(picture, status_bar, os.path.join(case.art, "light4.png")):
        missing.append("the red light in the status bar")
    return missing, picture


def busy_case(args):
    case = Case(args, "busy", cwd_name="work")
    try:
        archive = os.path.join(case.folder("archives"), "busy.Hox")
        seed = b"a first entry\n"
        kvl.write(archive, "compressed", [(b"seed.txt", seed)])
        big = os.path.join(case.folder("in"), "large.bin")
        block = random.Random(1102).randbytes(1 << 20)
        digest = hashlib.sha256()
        with open(big, "wb") as f:
            for _ in range(200):
                f.write(block)
                digest.update(block)
        case.arguments = (archive,)
        case.start()

        with case.step("Add file (Ctrl+A) of 200 MiB shows the busy window and the red light"):
            main_rect = case.keys.geometry(case.main)
            case.keys.key(case.main, "ctrl+a")
            case.file_dialog("ADD files to archive", big)
            busy = case.keys.window(BUSY, "the busy window during the add")
            # Grabs until one shows everything or the window closes.
            seen, deadline = None, time.monotonic() + LONG_ADD_SECONDS
            while time.monotonic() < deadline:
                missing, picture = busy_grab_shows_work(case, busy, main_rect)
                if missing is None:
                    break
                seen = missing, picture
                if not missing:
                    break
            if seen is None:
                raise StepFailed("a screen grab while the busy window is shown (it closed first)")
            if seen[0]:
                os.makedirs(case.artifacts, exist_ok=True)
                grab = os.path.join(case.artifacts, "busy-step%d-last-grab.png" % case.step_number)
                seen[1].save_png(grab)
                raise StepFailed("a screen grab during the add showing %s (last grab: %s)"
                                 % (", ".join(seen[0]), grab))

        with case.step("the add ends with the 200 MiB entry compressed in the archive"):
            entries = wait_until(lambda: entries_when(archive, 2), LONG_ADD_SECONDS,
                                 "the archive with 2 entries")
            case.wait_idle("the busy window closed after the add")
            entry = entries[1]
            if entry.name != b"large.bin" or entry.original != 200 << 20:
                raise StepFailed("entry %r of %d bytes" % (entry.name, entry.original))
            if hashlib.sha256(kvl.decode_block("compressed", entry)).digest() != digest.digest():
                raise StepFailed("the entry decompresses to other bytes than the file's")

        case.exit()
    finally:
        case.close()


INSTALL_CREATOR = r"^Hoxley Install Creator"
SHORTCUT_LIBRARY = "Shortcut32.dll"
# Where the Install Creator shows a chosen file, in twips from the window's corner (left, top,
# width, height; the panels' group boxes stand 960 twips down): the output file's box and the
# lists of program files and dependencies.
WIZARD_OUTPUT_FILE = (240, 960 + 1440, 4575, 315)
WIZARD_PROGRAM_FILES = (240, 960 + 1035, 2535, 1575)
WIZARD_DEPENDENCIES = (2880, 960 + 1035, 2535, 1575)


def wait_shows_file(case, window, rect, what):
    """Waits until the wizard shows text inside rect: it has taken the file its file dialog
    gave. Until it has, it may still ignore keys (its dialog has gone from the screen before
    the wizard takes input again)."""
    left, top, width, height = (round(v / 15) for v in rect)
    inside = (left + 4, top + 4, width - 8, height - 8)

    def shows_text():
        try:
            picture = screen.grab(case.display.name, window=window)
        except OSError:
            return False
        return any(sum(colour) < 240 for colour in picture.colours(inside))
    wait_until(shows_text, STEP_SECONDS, "the Install Creator showing the %s" % what)


def build_setup(case, exe, dep, install_path, output):
    """File, Install Creator of the running hoxley, filled through the keyboard: the output file,
    the program file exe and the dependency dep, the program My Tool 2.5 of Maker and the install
    path; Finish, which says Done!."""
    with case.step("File menu, Install Creator"):
        case.keys.key(case.main, "alt+f", "Up", "Up", "Up", "Up", "Return")
        window = case.keys.window(INSTALL_CREATOR, "the Install Creator window")
    with case.step("Next to the installer info; choose the output file"):
        case.keys.key(window, "space")
        case.keys.key(window, "Tab", "Tab", "Tab", "Tab", "Tab", "space")
        case.file_dialog("Save As", output, confirm=True)
        wait_shows_file(case, window, WIZARD_OUTPUT_FILE, "output file")
    with case.step("Next to the files panel; Add a program file and a dependency"):
        case.keys.key(window, "Tab", "Tab", "space")
        case.keys.key(window, "Tab", "Tab", "Tab", "space")
        case.file_dialog("Open", exe)
        wait_shows_file(case, window, WIZARD_PROGRAM_FILES, "program file")
        case.keys.key(window, "Tab", "Tab", "Tab", "Tab", "space")
        case.file_dialog("Open", dep)
        wait_shows_file(case, window, WIZARD_DEPENDENCIES, "dependency")
    with case.step("Next to the program information; fill it"):
        case.keys.key(window, "Tab", "Tab", "space")
        case.keys.key(window, "Tab", "Tab")
        case.keys.type(window, "My Tool")
        case.keys.key(window, "Tab")
        case.keys.type(window, "2.5")
        case.keys.key(window, "Tab")
        case.keys.type(window, "Maker")
        case.keys.key(window, "Tab", "ctrl+a")
        case.keys.type(window, install_path)
    with case.step("Finish writes the setup program and says Done!"):
        case.expected_messages.append("Done!")
        case.keys.key(window, "Tab", "Tab", "space")
        wait_until(lambda: len(case.program.messages()) >= 1, STEP_SECONDS,
                   "the Done! message")
        case.keys.window(r"^Make Installer", "the caption Make Installer")


def install_creator_case(args):
    """File, Install Creator: the wizard filled through the keyboard, Finish; the setup program
    read back with the suite's own payload reader."""
    case = Case(args, "install-creator", answers="ok")
    try:
        case.start()
        program = case.program.program_folder
        for name in ("zip32.dll", "Unzip32.dll", SHORTCUT_LIBRARY):
            shutil.copy(os.path.join(args.program_dir, name), program)
        template = b"stand-in template\n" + bytes(1024)
        with open(os.path.join(program, "Installer"), "wb") as f:
            f.write(template)
        files = case.folder("app")
        exe = os.path.join(files, "tool.exe")
        dep = os.path.join(case.folder("deps"), "helper.ocx")
        for path, data in ((exe, b"the program"), (dep, b"7 bytes")):
            with open(path, "wb") as f:
                f.write(data)
        output = os.path.join(case.folder("out"), "setup")
        build_setup(case, exe, dep, "/opt/my tool/", output)
        with case.step("the setup program holds the template, five entries and the trailer"):
            with open(output, "rb") as f:
                head, entries, welcome, install_path = setup_payload.read(f.read())
            names = [name for name, _ in entries]
            expected = ["helper.ocx", "setupinfo.ini", "Unzip32.dll", SHORTCUT_LIBRARY,
                        "DummyIns.ZIP"]
            if head != template or names != expected:
                raise StepFailed("entries %r behind %d template bytes" % (names, len(head)))
            if entries[0][1] != b"7 bytes" or install_path != b"/opt/my tool/" or welcome:
                raise StepFailed("dependency %r, path %r" % (entries[0][1], install_path))
            ini = entries[1][1].decode("utf-8")
            for line in ("dir=/opt/my tool/", "company=Maker", "version=2.5",
                         "pname=My Tool", "exename=tool.exe"):
                if line not in ini:
                    raise StepFailed("setupinfo.ini without %r: %r" % (line, ini))
            archive = zipfile.ZipFile(io.BytesIO(entries[4][1]))
            if archive.testzip() is not None or archive.namelist() != ["tool.exe"]:
                raise StepFailed("DummyIns.ZIP holding %r" % archive.namelist())
            if os.stat(output).st_mode & 0o777 != 0o755:
                raise StepFailed("mode %o" % (os.stat(output).st_mode & 0o777))
        case.exit()
    finally:
        case.close()


def case_module_path(case):
    return os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        "case_%s.py" % case.replace("-", "_"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--hoxley", required=True)
    parser.add_argument("--art", required=True, help="the folder of the program's pictures")
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--program-dir", help="the build's program folder (install-creator)")
    parser.add_argument("case")
    args = parser.parse_args()
    family, _, kind = args.case.partition("-")
    if family == "create" and kind in kvl.KINDS:
        create_case(args, kind)
    elif family == "names" and kind in kvl.KINDS:
        names_case(args, kind)
    elif args.case == "busy":
        busy_case(args)
    elif args.case == "install-creator" and args.program_dir:
        install_creator_case(args)
    elif os.path.exists(case_module_path(args.case)):
        # A case of its own module, case_<name>.py beside this file: its run(args).
        importlib.import_module("case_" + args.case.replace("-", "_")).run(args)
    else:
        parser.error("unknown case %r" % args.case)
    print("e2e %s: passed" % args.case)


if __name__ == "__main__":
    sys.exit(main())
