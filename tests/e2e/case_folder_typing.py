"""Case folder-typing: Extract All to Directory, where the user types a folder's name into the
folder list instead of walking it with the arrows. The typed name highlights that folder (not
"tarp", which shares its first letters, nor the folder open), Return opens it, and Return on
the open folder runs the batch there: every entry lands in the typed folder byte for byte and
nothing anywhere else."""

import os

import hoxley_e2e as e2e
import kvl
from desktop import StepFailed, wait_until

ENTRIES = [(b"first.txt", b"typed into its folder\n" * 50), (b"second.bin", bytes(range(256)) * 7)]
TYPED = "target"
OTHERS = ("alpha", "tarp")
FOLDER_DIALOG = r"^Save to Directory$"


def run(args):
    case = e2e.Case(args, "folder-typing")
    try:
        # The folder dialog opens on the program's working folder: the archive lies there.
        base = case.cwd
        archive = os.path.join(base, "typed.Hox")
        kvl.write(archive, "plain", ENTRIES)
        for name in (TYPED,) + OTHERS:
            os.makedirs(os.path.join(base, name))
        case.start()
        with case.step("File, Open Archive... (Ctrl+O): %s" % archive):
            case.keys.key(case.main, "ctrl+o")
            case.file_dialog("Open archive file", archive)
            case.wait_rows(len(ENTRIES), "the archive listed")
        with case.step("Extract All (Ctrl+I); Tab to the folder list, type %r, Return, Return"
                       % TYPED):
            case.keys.key(case.main, "ctrl+i")
            # The drive box is first in the tab order.
            dialog = case.keys.window(FOLDER_DIALOG, "the folder dialog")
            case.keys.key(dialog, "Tab")
            case.keys.type(dialog, TYPED)
            # Return opens the highlighted folder; on the open folder it is the dialog's OK.
            case.keys.key(dialog, "Return", "Return")
            target = os.path.join(base, TYPED)
            expected = dict(ENTRIES)
            wait_until(lambda: e2e.files_in(target) == expected, e2e.STEP_SECONDS,
                       lambda: "%s holding exactly the %d entries, found %r"
                       % (target, len(ENTRIES), sorted(e2e.files_in(target))))
            case.wait_idle("the busy window closed after extracting all")
            case.keys.gone(FOLDER_DIALOG, "the folder dialog closed by the batch")
        with case.step("nothing extracted anywhere but the typed folder"):
            for name in OTHERS:
                found = e2e.files_in(os.path.join(base, name))
                if found:
                    raise StepFailed("%s left empty, found %r" % (name, sorted(found)))
            beside = sorted(set(os.listdir(base)) - {"typed.Hox", TYPED} - set(OTHERS))
            if beside:
                raise StepFailed("the archive's folder as it was, found also %r" % beside)
            if e2e.entries_when(archive, len(ENTRIES)) is None:
                raise StepFailed("%s kept whole with its %d entries" % (archive, len(ENTRIES)))
        case.exit()
    finally:
        case.close()
