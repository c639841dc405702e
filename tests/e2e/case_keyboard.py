"""The keyboard alone, as a user without a mouse works: for each archive kind a new archive (its
type chosen with the arrows and Space), a file added, and everything extracted into another
folder, which the folder dialog reaches with the arrows and Return (up to a parent, then down
into a folder and its subfolder). The archive is read back with the suite's own reader and the
extracted file compared byte for byte; no file lands in the folder the dialog started in. The
case never moves the focus itself: every key goes to the window the program gave the focus."""

import os

import kvl
from desktop import StepFailed, wait_until
from hoxley_e2e import (KIND_INDEX, STEP_SECONDS, Case, check_entry, entries_when, files_in,
                        new_archive)


def shown_subfolders(folder):
    """The subfolders the folder dialog lists below an open folder, in its order."""
    names = [n for n in os.listdir(folder)
             if not n.startswith(".") and os.path.isdir(os.path.join(folder, n))]
    return sorted(names, key=str.lower)


def open_subfolder(case, dialog, parent, name):
    """The folder list shows `parent` open and highlighted: Down to `name`, Return opens it."""
    row = shown_subfolders(parent).index(name) + 1
    case.keys.key(dialog, *["Down"] * row, "Return")


def extract_all_into(case, start, target):
    """Ctrl+I; the folder dialog opens at `start` (the folder of the file last chosen), which
    is led to `target`, a subfolder of a subfolder of start's parent; then OK."""
    case.keys.key(case.main, "ctrl+i")
    dialog = case.keys.window("^Save to Directory", "the folder dialog")
    parent = os.path.dirname(start)
    middle = os.path.dirname(target)
    if os.path.dirname(middle) != parent:
        raise StepFailed("the suite's folders: %s two levels below %s" % (target, parent))
    # Tab from the drive box to the folder list, whose open folder is highlighted; Up to the
    # parent's row and Return opens it.
    case.keys.key(dialog, "Tab", "Up", "Return")
    open_subfolder(case, dialog, parent, os.path.basename(middle))
    open_subfolder(case, dialog, middle, os.path.basename(target))
    # Return on the open folder is the dialog's: OK.
    case.keys.key(dialog, "Return")


def run(args):
    case = Case(args, "keyboard", cwd_name="work")
    try:
        inputs = case.folder("in")
        archives = case.folder("archives")
        outputs = {kind: case.folder(os.path.join("out", kind)) for kind in kvl.KINDS}
        files = {kind: ("note %s.txt" % kind,
                        ("kept by the %s archive\n" % kind).encode() * (40 + KIND_INDEX[kind]))
                 for kind in kvl.KINDS}
        for name, data in files.values():
            with open(os.path.join(inputs, name), "wb") as f:
                f.write(data)
        case.start()
        case.keys.focus_windows = False

        for kind in kvl.KINDS:
            name, data = files[kind]
            archive = os.path.join(archives, "keys %s.Hox" % kind)
            with case.step("New Archive (Ctrl+N) %s, the %s type by the arrows and Space"
                           % (archive, kind)):
                new_archive(case, archive, kind)

            source = os.path.join(inputs, name)
            with case.step("Add file (Ctrl+A) %s" % source):
                case.keys.key(case.main, "ctrl+a")
                case.file_dialog("ADD files to archive", source)
                entries = wait_until(lambda: entries_when(archive, 1), STEP_SECONDS,
                                     "the archive with its entry")
                case.wait_idle("the busy window closed after the add")
                case.wait_rows(1, "the archive listed after the add")
                check_entry(kind, entries[0], name.encode(), data)

            target = outputs[kind]
            with case.step("Extract All (Ctrl+I) into %s, reached by the keyboard" % target):
                extract_all_into(case, inputs, target)
                wait_until(lambda: files_in(target) == {name.encode(): data}, STEP_SECONDS,
                           lambda: "%s holding exactly %r with its bytes, found %r"
                           % (target, name, sorted(files_in(target))))
                case.wait_idle("the busy window closed after the extraction")
                case.keys.gone("^Save to Directory", "the folder dialog closed")
                inputs_now = sorted(files_in(inputs))
                if inputs_now != sorted(n.encode() for n, _ in files.values()):
                    raise StepFailed("nothing extracted where the dialog started, %s holds %r"
                                     % (inputs, inputs_now))

        case.exit()
    finally:
        case.close()
