"""Case menu-walk: every item of the File, Actions and Help menus and every tool image of the
running hoxley, triggered once through its keys (Alt+letter and the item's letter, the arrows
where it has none, or its shortcut) or clicked at its place in the window. The items that need
an archive run with an archive of each kind open, written by the suite's own writer. After each
item: the window it opens appears and is closed again by its own keys, no message box but the
ones the item must show, the program still runs, the main window still answers, and the
archive and the folders around it hold exactly what they held before. The items that end the
program come last."""

import os
import shutil
import subprocess

import case_convert
import case_quick_view
import hoxley_e2e as e2e
import kvl
import screen
from desktop import StepFailed, wait_until

ENTRIES = [(b"first.txt", b"the first entry\n" * 40), (b"second.bin", bytes(range(256)) * 9)]

HELP_MISSING = "Error, Help topics could not be found."
QUICKVIEW_UNSET = "Before using this feature please configure the QuickView settings."
VIRUSSCAN_UNSET = "Before using this feature please configure the VirusScan settings."

FAQ = r"^Frequently asked questions$"

# The tool images' left edges (twips, 15 to a pixel) and size, in their row.
TOOL_LEFTS = [120, 840, 1560, 2280, 3000, 3720, 4440, 5160, 5880]
TOOL_SIZE = 495
NEW_PIC, OPEN_PIC, ADD_PIC, EXTRACT_PIC, FILE_INFO_PIC = 0, 1, 2, 3, 4
COMPRESS_PIC, OPTIONS_PIC, WAYFINDER_PIC, EXIT_PIC = 5, 6, 7, 8


class Item:
    """One menu item or tool image: how it is triggered (keys to the main window, or a tool
    image and the keys for the menu it pops up), the window it opens (a title pattern) and
    the keys that close that window, and the message boxes it must show with their answers."""

    def __init__(self, name, keys=(), window=None, close=(), messages=(), tool=None,
                 popup=(), select=False, between=None, after=None):
        self.name = name
        self.keys = keys
        self.window = window
        self.close = close
        self.messages = messages  # (text, answer) each
        self.tool = tool
        self.popup = popup
        self.select = select      # a row is selected first
        self.between = between    # a step between the trigger and its window: a function
        self.after = after        # what else must hold afterwards: a function of the walk


def file_dialog(name, keys, title, **more):
    return Item(name, keys, "^%s$" % title, ("Escape",), **more)


def help_missing(name, keys=(), **more):
    return Item(name, keys, messages=((HELP_MISSING, "ok"),), **more)


def list_shows(rows):
    return lambda walk: walk.case.wait_rows(rows, "the list afterwards")


# Without an archive. The File menu's items without a letter are reached by the arrows from its
# first item: Up wraps round to the last.
NO_ARCHIVE_ITEMS = [
    file_dialog("File, New Archive... (Ctrl+N): Cancel", ("ctrl+n",), "Save archive file"),
    file_dialog("File, Open Archive... (Ctrl+O): Cancel", ("ctrl+o",), "Open archive file"),
    Item("File, Options... (Alt+F, T): Escape", ("alt+f", "t"), r"^Main Options$",
         ("Escape",)),
    Item("File, Install Creator (Alt+F, Up x4): Close by Escape",
         ("alt+f", "Up", "Up", "Up", "Up", "Return"), r"^Hoxley Install Creator$", ("Escape",)),
    # The splitter's first box has the focus; Shift+Tab goes round to its last button, Exit.
    Item("File, File Splitter (Alt+F, Up x3): Exit", ("alt+f", "Up", "Up", "Up", "Return"),
         r"^Hoxley File Splitter$", ("shift+Tab", "space")),
    Item("File, Coding Utility... (Alt+F, Up): E&xit", ("alt+f", "Up", "Return"),
         r"^Encryption Utility$", ("alt+x",)),
    Item("Actions, QuickView Options... (Alt+A, U): &Close", ("alt+a", "u"), r"^QuickView$",
         ("alt+c",)),
    # Without an archive only the two option items are enabled: Up from the first is the other.
    Item("Actions, Virus Scan Options... (Alt+A, Up): &Close", ("alt+a", "Up", "Return"),
         r"^VirusScan$", ("alt+c",)),
    Item("Help, Tip of the Day... (Alt+H, D): &Close", ("alt+h", "d"), r"^Tip of the Day$",
         ("alt+c",)),
    help_missing("Help, Look for help on... (Alt+H, L)", ("alt+h", "l")),
    Item("Help, Frequently asked questions (Ctrl+F): OK", ("ctrl+f",), FAQ, ("Return",)),
    Item("Help, About... (Alt+H, Up x2): OK", ("alt+h", "Up", "Up", "Return"),
         r"^About Hoxley$", ("Return",)),
    help_missing("Help, Contents... (F1)", ("F1",)),
    file_dialog("tool image New: Cancel", tool=NEW_PIC, title="Save archive file", keys=()),
    file_dialog("tool image Open: Cancel", tool=OPEN_PIC, title="Open archive file", keys=()),
    Item("tool image Options: Escape", tool=OPTIONS_PIC, window=r"^Main Options$",
         close=("Escape",)),
    # A menu popped up by the mouse has no item chosen yet: Up chooses the last, Contents.
    Item("tool image ? (Help menu): About... (Up x2): OK", tool=WAYFINDER_PIC,
         popup=("Up", "Up", "Return"), window=r"^About Hoxley$", close=("Return",)),
    help_missing("tool image ? (Help menu): Look for help on... (L)", tool=WAYFINDER_PIC,
                 popup=("l",)),
]


# With the help program in the program folder: its window, which Escape ends.
HELP_ITEMS = [
    Item("Help, Contents... (F1): Wayfinder, Escape", ("F1",), r"^Wayfinder - Contents$",
         ("Escape",)),
    Item("Help, Look for help on... (Alt+H, L): Wayfinder, Escape", ("alt+h", "l"),
         r"^Wayfinder - Search$", ("Escape",)),
    Item("tool image ? (Help menu): Contents... (C): Wayfinder, Escape", tool=WAYFINDER_PIC,
         popup=("c",), window=r"^Wayfinder - Contents$", close=("Escape",)),
]


def association_item():
    """Open with program Association: the stub program set as the text files' default one gets
    the entry's copy in the run's own folder in the temp folder as its one argument."""
    def started(walk):
        name, data = ENTRIES[0]
        argv = case_quick_view.recorded_arguments(walk.viewer)
        temp = os.path.join(walk.case.program.root, "tmp", "hoxley-%d" % os.getuid())
        copy = case_quick_view.run_folder(temp) + name.decode()
        os.remove(walk.viewer + ".argv")
        if argv != [walk.viewer.encode(), copy.encode()]:
            raise StepFailed("the program's arguments %r, expected %r"
                             % (argv, [walk.viewer, copy]))
        with open(copy, "rb") as f:
            if f.read() != data:
                raise StepFailed("the copy %s holding the entry's bytes" % copy)

    return Item("Actions, Open with program Association (Ctrl+S): the default program starts",
                ("ctrl+s",), select=True, after=started)


def set_default_program(case, program):
    """Makes program the default one for text files in the folders the running hoxley reads
    the desktop's associations from."""
    run = case.folder("run")
    applications = os.path.join(run, "data", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "hoxley-walk-viewer.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Walk viewer\nExec=\"%s\" %%f\n"
                "MimeType=text/plain;\n" % program)
    os.makedirs(os.path.join(run, "config"), exist_ok=True)
    with open(os.path.join(run, "config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/plain=hoxley-walk-viewer.desktop\n")


def archive_items(kind):
    """The items that work on the open archive. Compression options are offered for a
    compressed archive only."""
    compressed = kind == "compressed"
    named = r" \(%s\.Hox\)$" % kind  # the archive's name in the windows' titles
    items = [
        file_dialog("Actions, Add file... (Ctrl+A): Cancel", ("ctrl+a",), "ADD files to archive"),
        Item("Actions, Add Directory... (Ctrl+D): Cancel", ("ctrl+d",), r"^Add directory$",
             ("Escape",)),
        file_dialog("Actions, Extract selected file... (Ctrl+E): Cancel", ("ctrl+e",),
                    "Save file", select=True),
        Item("Actions, Extract All to Directory... (Ctrl+I): Cancel", ("ctrl+i",),
             r"^Save to Directory$", ("Escape",)),
        association_item(),
        Item("Actions, QuickView... (Ctrl+Q) before it is set up", ("ctrl+q",), select=True,
             messages=((QUICKVIEW_UNSET, "ok"),)),
        Item("Actions, Virus Scan... (Ctrl+V) before it is set up", ("ctrl+v",),
             messages=((VIRUSSCAN_UNSET, "ok"),)),
        Item("Actions, Selected file properties... (Ctrl+P): OK", ("ctrl+p",),
             r"^File information \(first\.txt\)$", ("Return",), select=True),
        # The last item of the menu: Up from the first goes round to it.
        Item("Actions, Refresh archive... (Alt+A, Up)", ("alt+a", "Up", "Return"),
             after=list_shows(len(ENTRIES))),
        Item("File, Move Archive... (F7): &Cancel", ("F7",), "^Move Archive" + named,
             ("alt+c",)),
        Item("File, Copy Archive... (F8): &Cancel", ("F8",), "^Copy Archive" + named,
             ("alt+c",)),
        Item("File, Rename Archive... (Shift+F7): &Cancel", ("shift+F7",),
             "^Rename Archive" + named, ("alt+c",)),
        Item("File, Delete Archive (Alt+F, D): answered No", ("alt+f", "d"),
             messages=((e2e.DELETE_QUESTION, "no"),)),
        file_dialog("tool image Add: Add file... (A): Cancel", tool=ADD_PIC, popup=("a",),
                    title="ADD files to archive", keys=()),
        Item("tool image Add: Add Directory... (D): Cancel", tool=ADD_PIC, popup=("d",),
             window=r"^Add directory$", close=("Escape",)),
        file_dialog("tool image Extract: Selected file... (Down): Cancel", tool=EXTRACT_PIC,
                    popup=("Down", "Return"), title="Save file", keys=(), select=True),
        Item("tool image Extract: All to directory... (Down x2): Cancel", tool=EXTRACT_PIC,
             popup=("Down", "Down", "Return"), window=r"^Save to Directory$",
             close=("Escape",)),
        Item("tool image Selected file information: OK", tool=FILE_INFO_PIC, select=True,
             window=r"^File information \(first\.txt\)$", close=("Return",)),
    ]
    if compressed:
        items += [
            Item("Actions, Compression options... (Ctrl+B): OK", ("ctrl+b",), r"^Compression$",
                 ("Return",)),
            Item("tool image Compression Options: OK", tool=COMPRESS_PIC,
                 window=r"^Compression$", close=("Return",)),
        ]
    return items


def converter_item(old):
    """File, Archive Convertor on an old archive: its window lists it, C&ancel closes it."""
    return Item("File, Archive Convertor (Alt+F, A) on an old archive: C&ancel", ("alt+f", "a"),
                case_convert.CONVERTER, ("alt+a",),
                between=lambda walk: walk.case.file_dialog("Open", old))


class Walk:
    def __init__(self, case):
        self.case = case
        self.tool_origin = None
        self.viewer = None  # the default program of text files
        self.watched = []  # (folder, {name: bytes}) that no item may change

    def watch(self, *folders):
        self.watched = [(folder, e2e.files_in(folder)) for folder in folders]

    def check_untouched(self):
        for folder, before in self.watched:
            now = e2e.files_in(folder)
            if now != before:
                changed = sorted(set(now) ^ set(before)
                                 | {n for n in now if n in before and now[n] != before[n]})
                raise StepFailed("%s left as it was; changed: %r" % (folder, changed))

    def shown_windows(self):
        """The ids of every visible window on the display."""
        return set(self.xdotool("search", "--onlyvisible", "--class", ".").stdout.split())

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.case.keys.env, capture_output=True,
                              text=True, timeout=e2e.STEP_SECONDS)

    def popup_keys(self, keys):
        """Keys to the popup menu that has the keyboard, without giving the focus to a window
        (that would close the menu)."""
        self.xdotool("key", "--clearmodifiers", *keys)

    def find_tools(self):
        """The screen place of the first tool image, found by its picture."""
        case = self.case
        picture = os.path.join(case.art, "tool12.png")

        def found():
            return screen.find_picture(screen.grab(case.display.name),
                                       case.keys.geometry(case.main), picture)

        self.tool_origin = wait_until(found, e2e.STEP_SECONDS, "the New tool image shown")

    def click_tool(self, number):
        if self.tool_origin is None:
            self.find_tools()
        x, y = self.tool_origin
        half = TOOL_SIZE // 30
        # A move that waits for the pointer to arrive never ends when it is there already: it
        # leaves the window first.
        self.xdotool("mousemove", "0", "0")
        self.case.keys.click(x + (TOOL_LEFTS[number] - TOOL_LEFTS[0]) // 15 + half, y + half)

    def trigger(self, item):
        case = self.case
        if item.select:
            case.select_row(0, len(ENTRIES))
        if item.tool is None:
            case.keys.key(case.main, *item.keys)
            return
        before = self.shown_windows()
        self.click_tool(item.tool)
        if item.popup:
            # The menu is a window of its own without a title.
            menu = wait_until(lambda: self.shown_windows() - before, e2e.STEP_SECONDS,
                              "the menu of the tool image shown")
            self.popup_keys(item.popup)
            wait_until(lambda: not menu & self.shown_windows(), e2e.STEP_SECONDS,
                       "the menu of the tool image closed by its keys")

    def run(self, item):
        case = self.case
        with case.step(item.name):
            for text, _ in item.messages:
                case.expected_messages.append(text)
            self.trigger(item)
            if item.between:
                item.between(self)
            if item.window:
                window = case.keys.window(item.window, "the window of %s" % item.name)
                case.keys.key(window, *item.close)
                case.keys.gone(item.window, "the window closed by %s" % "+".join(item.close))
            wait_until(lambda: len(case.program.messages()) >= len(case.expected_messages),
                       e2e.STEP_SECONDS, "the message boxes %r" % (case.expected_messages,))
            if item.after:
                item.after(self)
            self.main_answers()
            self.check_untouched()

    def main_answers(self):
        """Frequently asked questions (Ctrl+F) opens from the main window and OK closes it."""
        case = self.case
        case.keys.key(case.main, "ctrl+f")
        faq = case.keys.window(FAQ, "the main window answering Ctrl+F afterwards")
        case.keys.key(faq, "Return")
        case.keys.gone(FAQ, "the questions closed by OK")


def answers_of(items):
    return ",".join(answer for item in items for _, answer in item.messages)


def run(args):
    kinds = list(kvl.KINDS)
    case = e2e.Case(args, "menu-walk", cwd_name="work")
    try:
        archives = case.folder("archives")
        paths = {}
        for kind in kinds:
            paths[kind] = os.path.join(archives, "%s.Hox" % kind)
            kvl.write(paths[kind], kind, ENTRIES)
        old = os.path.join(case.folder("old"), "old.Kvl")
        with open(old, "wb") as f:
            f.write(case_convert.old_archive(ENTRIES))
        converter = converter_item(old)
        walked = NO_ARCHIVE_ITEMS + [converter] + [i for k in kinds for i in archive_items(k)]
        case.answers = answers_of(walked)
        walk = Walk(case)
        walk.viewer = case_quick_view.stub_viewer(case.folder("stub programs"))
        set_default_program(case, walk.viewer)
        case.start()
        walk.watch(archives, case.cwd, os.path.dirname(old))

        for item in NO_ARCHIVE_ITEMS:
            walk.run(item)
        walk.run(converter)

        for kind in kinds:
            with case.step("File, Open Archive... (Alt+F, O): the %s archive" % kind):
                case.keys.key(case.main, "alt+f", "o")
                case.file_dialog("Open archive file", paths[kind])
                case.wait_rows(len(ENTRIES), "the %s archive listed" % kind)
            for item in archive_items(kind):
                walk.run(item)
            walk.run(Item("File, Close Archive (Alt+F, C)", ("alt+f", "c"),
                          after=list_shows(0)))

        with case.step("tool image Exit ends the program"):
            case.ended = True
            walk.click_tool(EXIT_PIC)
            wait_until(lambda: not case.program.running(), e2e.STEP_SECONDS,
                       "the program ended by the Exit image")
        with case.step("start hoxley again, with the help program in its folder"):
            case.ended = False
            shutil.copy(os.path.join(args.program_dir, "Wayfinder"),
                        case.program.program_folder)
            case.program.start()
            case.main = case.keys.window(e2e.MAIN, "the main window after the restart",
                                         e2e.START_SECONDS)
        walk.tool_origin = None
        for item in HELP_ITEMS:
            walk.run(item)
        with case.step("File, Exit (Alt+F, X) ends the program"):
            case.ended = True
            case.keys.key(case.main, "alt+f", "x")
            wait_until(lambda: not case.program.running(), e2e.STEP_SECONDS,
                       "the program ended by E&xit")
    finally:
        case.close()
