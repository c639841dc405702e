"""Case byte-name: the archive on the command line is named by bytes that are not UTF-8, as a
file manager hands such a name over. The program opens it by those bytes (its entries listed),
adds a file to it and extracts every entry; the archive keeps its name and nothing is written
under another one beside it."""

import os

import hoxley_e2e as e2e
import kvl
from desktop import StepFailed, wait_until

NAME = b"caf\xe9 \xff\xc3(.Hox"  # Latin-1, a byte no UTF-8 holds, a cut sequence
ENTRIES = [(b"first.txt", b"the first entry\n"), (b"second.txt", b"the second entry\n" * 7)]
ADDED = (b"added.txt", b"added through the window\n" * 3)


def run(args):
    case = e2e.Case(args, "byte-name", answers="yes", cwd_name="out")
    try:
        folder = os.fsencode(case.folder("archives"))
        archive = os.path.join(folder, NAME)
        kvl.write(archive, "plain", ENTRIES)
        source = os.path.join(case.folder("in"), ADDED[0].decode())
        with open(source, "wb") as f:
            f.write(ADDED[1])
        case.arguments = (archive,)
        case.start()
        with case.step("the archive named by its bytes on the command line is listed"):
            case.wait_rows(len(ENTRIES), "the archive listed at start-up")

        with case.step("Add file (Ctrl+A) %s to it" % source):
            case.keys.key(case.main, "ctrl+a")
            case.file_dialog("ADD files to archive", source)
            count = len(ENTRIES) + 1
            wait_until(lambda: e2e.entries_when(archive, count), e2e.STEP_SECONDS,
                       "the archive %r with %d entries" % (archive, count))
            case.wait_idle("the busy window closed after the add")
            case.wait_rows(count, "the archive listed after the add")

        with case.step("Extract All to Directory (Ctrl+I), OK in the folder dialog"):
            case.keys.key(case.main, "ctrl+i")
            folders = case.keys.window("^Save to Directory", "the folder dialog")
            case.keys.key(folders, "Return")
            expected = dict(ENTRIES + [ADDED])
            wait_until(lambda: e2e.files_in(case.cwd) == expected, e2e.STEP_SECONDS,
                       lambda: "%s holding exactly the %d entries with their bytes, found %r"
                       % (case.cwd, len(expected), sorted(e2e.files_in(case.cwd))))
            case.wait_idle("the busy window closed after extracting all")
            case.keys.gone("^Save to Directory", "the folder dialog closed")

        with case.step("the archive keeps its name, and holds its entries whole"):
            if os.listdir(folder) != [NAME]:
                raise StepFailed("only %r in %r, found %r" % (NAME, folder, os.listdir(folder)))
            stored = [(e.name, e.block) for e in kvl.read(archive)[1]]
            if stored != ENTRIES + [ADDED]:
                raise StepFailed("the entries %r, found %r" % (ENTRIES + [ADDED], stored))

        case.exit()
    finally:
        case.close()
