"""The desktop's font at 16 points, set as a KDE desktop sets it (the font under [General] in
kdeglobals, which Qt's own KDE theme reads): the main window, the file information, move, copy
and rename, the options, Install Creator and the questions each show every text whole with every
control inside its parent. The program's test seam HOXLEY_TEST_FIT_LOG reports each window as it
shows: the application font's size, and every control that lies outside its parent or does not
show its text whole."""

import os
import re

import kvl
from desktop import StepFailed, wait_until
from hoxley_e2e import MAIN, STEP_SECONDS, Case

FONT = "DejaVu Sans,16,-1,5,50,0,0,0,0,0"
ENTRIES = [(b"first.txt", b"the first entry\n"), (b"second.txt", b"the second entry\n" * 5)]

# What is opened, how, the window's title (as logged and as searched) and how it closes.
WINDOWS = [
    ("File information (Ctrl+P on the first row)", ("ctrl+p",), "File information (first.txt)",
     ("Escape",)),
    ("Move Archive (F7)", ("F7",), "Move Archive (large.Hox)", ("Escape",)),
    ("Copy Archive (F8)", ("F8",), "Copy Archive (large.Hox)", ("Escape",)),
    ("Rename Archive (Shift+F7)", ("shift+F7",), "Rename Archive (large.Hox)", ("Escape",)),
    ("Options (Alt+F, T)", ("alt+f", "t"), "Main Options", ("Escape",)),
    ("Install Creator (Alt+F, Up x4)", ("alt+f", "Up", "Up", "Up", "Up", "Return"),
     "Hoxley Install Creator", ("Escape",)),
    ("Frequently asked questions (Ctrl+F)", ("ctrl+f",), "Frequently asked questions",
     ("Return",)),
]


def logged(path, title):
    """The point sizes the window titled `title` was shown with, and its misfits."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return [], []
    sizes = [line.rsplit("|", 1)[1] for line in lines if line.startswith("shown %s|" % title)]
    misfits = [line for line in lines if line.startswith("misfit %s|" % title)]
    return sizes, misfits


def check_window(case, log, title):
    shown = []
    wait_until(lambda: shown.append(logged(log, title)) or shown[-1][0], STEP_SECONDS,
               "the window \"%s\" in the fit log" % title)
    sizes, misfits = shown[-1]
    if any(size != "16" for size in sizes):
        raise StepFailed("\"%s\" shown with the desktop's 16 pt font, not %s" % (title, sizes))
    if misfits:
        raise StepFailed("every text of \"%s\" whole; found:\n    %s"
                         % (title, "\n    ".join(misfits)))


def run(args):
    case = Case(args, "large-font")
    try:
        archive = os.path.join(case.folder("archives"), "large.Hox")
        kvl.write(archive, "plain", ENTRIES)
        case.arguments = (archive,)
        config = case.folder(os.path.join("run", "config"))
        with open(os.path.join(config, "kdeglobals"), "w") as f:
            f.write("[General]\nfont=%s\n" % FONT)
        log = os.path.join(case.root, "fit.log")
        case.start({"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5",
                    "HOXLEY_TEST_FIT_LOG": log})
        with case.step("the main window, the archive listed, at 16 pt"):
            case.wait_rows(len(ENTRIES), "the archive listed at start-up")
            check_window(case, log, "Hoxley 1.0")
        for what, keys, title, close in WINDOWS:
            with case.step("%s at 16 pt: every text whole" % what):
                if keys[0] == "ctrl+p":
                    case.select_row(0, len(ENTRIES))
                case.keys.key(case.main, *keys)
                window = case.keys.window("^%s$" % re.escape(title), "the window \"%s\"" % title)
                check_window(case, log, title)
                case.keys.key(window, *close)
                case.keys.gone("^%s$" % re.escape(title), "\"%s\" closed" % title)
        case.exit()
    finally:
        case.close()
