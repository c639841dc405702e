"""Case convert: an old archive ("KVL3.0", written here from the old format's description)
named on the command line gets the old-archive message and the program ends; started again,
File, Archive Convertor converts it into a compressed archive (the type picture clicked in the
type dialog), the progress window's OK lists it in the main window, and Extract All gives back
every entry byte for byte. The converted file is read with the suite's own reader. Once the
main window is up, the case never moves the focus itself: at the conversion's end the progress
window, whose OK is the only way on, has it."""

import os
import random
import struct

import desktop
import hoxley_e2e as e2e
import kvl
from desktop import StepFailed, wait_until

OLD_ARCHIVE_TEXT = ("This archive has been created in an older version of Kordavel and needs "
                    "updating. Please run the archive convertor in the menu.")
ACCESS_FAILURE_TEXT = "Error, could not access file."
CONVERTER = r"^Archive Conversion$"
TYPE_DIALOG = r"^Convert archive type into"
PROGRESS = r"^Please wait\.\.\.$"
TARGET = "compressed"


def old_archive(files):
    """An encrypted archive of the oldest releases: the 10-byte header with "KVL3.0", each
    file's bytes XORed with RC4 of the key (started afresh per entry), then one record per
    entry: data position (from 1), stored size, the name and one zero byte."""
    data, directory, position = b"", b"", kvl.HEADER + 1
    for name, content in files:
        block = kvl.rc4(kvl.DEFAULT_KEY, content)
        directory += struct.pack("<ii", position, len(block)) + name + b"\0"
        data += block
        position += len(block)
    return b"KVL3.0" + struct.pack("<i", position) + data + directory


def converted_entries(path, count):
    try:
        kind, entries = kvl.read(path)[:2]
    except (OSError, kvl.FormatError):
        return None
    return entries if kind == TARGET and len(entries) == count else None


def run(args):
    case = e2e.Case(args, "convert")
    try:
        rng = random.Random(2110)
        files = [(b"notes.txt", b"converted line\n" * 4000),
                 (b"random.bin", rng.randbytes(1200001)),
                 (b"tiny", b"t")]
        archive = os.path.join(case.folder("archives"), "old.Kvl")
        with open(archive, "wb") as f:
            f.write(old_archive(files))
        run_folder = case.folder("run")

        with case.step("hoxley with the old archive on its command line: its message, the end"):
            case.ended = True
            case.display = desktop.Display(e2e.STEP_SECONDS)
            case.keys = desktop.Keyboard(case.display.name, e2e.STEP_SECONDS)
            case.program = desktop.Program(case.hoxley, case.display.name, run_folder,
                                           (archive,), case.cwd)
            case.program.write_settings(e2e.SETTINGS)
            case.program.start()
            wait_until(lambda: not case.program.running(), e2e.START_SECONDS,
                       "the program ended after the messages of the old archive")
            case.expected_messages += [OLD_ARCHIVE_TEXT, ACCESS_FAILURE_TEXT]

        with case.step("hoxley started again without an archive"):
            case.ended = False
            case.program = desktop.Program(case.hoxley, case.display.name, run_folder, (),
                                           case.cwd)
            case.program.start()
            case.main = case.keys.window(e2e.MAIN, "the main window after the splash",
                                         e2e.START_SECONDS)
            # From here on every key goes where the program put the focus.
            case.keys.focus_windows = False

        with case.step("File, Archive Convertor (Alt+F, A), open %s" % archive):
            case.keys.key(case.main, "alt+f", "a")
            case.file_dialog("Open", archive)
            converter = case.keys.window(CONVERTER, "the converter window listing the entries")

        with case.step("Convert, then the %s type picture and OK in the type dialog" % TARGET):
            case.keys.key(converter, "Return")
            dialog = case.keys.window(TYPE_DIALOG, "the type dialog")
            # The focus starts in the box of the current type: Tab takes it to the first type
            # picture, the arrows to the others, and Space chooses the one it is on.
            case.keys.key(dialog, "Tab", *["Right"] * e2e.KIND_INDEX[TARGET], "space")
            case.keys.window(r"^Convert archive type into \(%s\)" % e2e.KIND_CAPTIONS[TARGET],
                             "the caption naming the %s type" % TARGET)
            case.keys.key(dialog, "Return")
            case.keys.gone(TYPE_DIALOG, "the type dialog closed by OK")

        with case.step("the old file now holds a %s archive of the same entries" % TARGET):
            entries = wait_until(lambda: converted_entries(archive, len(files)),
                                 e2e.STEP_SECONDS * 3, "%s converted" % archive)
            for entry, (name, data) in zip(entries, files):
                e2e.check_entry(TARGET, entry, name, data)
            case.keys.gone(CONVERTER, "the converter window closed")

        with case.step("OK in the progress window lists the converted archive"):
            progress = case.keys.window(PROGRESS, "the progress window")
            case.keys.key(progress, "Return")
            case.keys.gone(PROGRESS, "the progress window closed by OK")
            case.wait_rows(len(files), "the converted archive listed")

        with case.step("Extract All to Directory (Ctrl+I), OK in the folder dialog"):
            case.keys.key(case.main, "ctrl+i")
            folders = case.keys.window("^Save to Directory", "the folder dialog")
            case.keys.key(folders, "Return")
            # The folder dialog opens on the archive's folder.
            folder = os.path.dirname(archive)
            expected = dict(files)

            def extracted():
                found = e2e.files_in(folder)
                found.pop(b"old.Kvl", None)
                return found

            wait_until(lambda: extracted() == expected, e2e.STEP_SECONDS,
                       lambda: "%s holding exactly the %d entries with their bytes, found %r"
                       % (folder, len(files), sorted(extracted())))
            case.wait_idle("the busy window closed after extracting all")

        case.exit()
    finally:
        case.close()
