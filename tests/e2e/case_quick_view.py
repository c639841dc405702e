"""Case quick-view: the running hoxley hands an entry to a stub viewer. The viewer, in a folder
whose name holds a space, is set in the QuickView section of Settings.ini; the QuickView options
window, opened from the Actions menu and closed with "&Close", writes that section back as it
shows it. Quick view (Ctrl+Q) of an entry whose name a shell would run as a command starts the
viewer with the copy's path as one argument: the viewer records its arguments, the copy holds
the entry's bytes, and no command in the name ran."""

import glob
import os
import stat

import desktop
import hoxley_e2e as e2e
import kvl
from desktop import StepFailed, wait_until

OPTIONS = r"^QuickView$"
ENTRIES = [(b"a b.txt", b"the first entry\n"),
           (b"x;touch PWNED.txt", b"a name with a command in it\n" * 3)]
# Writes its arguments (its own path first), each ended by a zero byte, beside itself.
STUB = """#!/bin/sh
for a in "$0" "$@"; do printf '%s\\0' "$a"; done > "$0.part" && mv "$0.part" "$0.argv"
"""


class ViewerCase(e2e.Case):
    """A case whose Settings.ini also holds `extra`, for the program's start-up to read."""

    def __init__(self, args, name, extra):
        super().__init__(args, name)
        self.extra = extra

    def start(self):
        write = desktop.Program.write_settings
        extra = self.extra
        desktop.Program.write_settings = lambda program, text: write(program, text + extra)
        try:
            super().start()
        finally:
            desktop.Program.write_settings = write


def stub_viewer(folder):
    path = os.path.join(folder, "viewer")
    with open(path, "w") as f:
        f.write(STUB)
    os.chmod(path, stat.S_IRWXU)
    return path


def run_folder(temp):
    """The one folder of the running program's own inside the temp folder, where its copies go:
    a real folder of the user's that no one else may enter."""
    runs = glob.glob(os.path.join(glob.escape(temp), "hoxley-run-*"))
    if len(runs) != 1:
        raise StepFailed("one folder of the run's own in %s; found %r" % (temp, runs))
    st = os.lstat(runs[0])
    if not stat.S_ISDIR(st.st_mode) or stat.S_IMODE(st.st_mode) != 0o700:
        raise StepFailed("the run's folder %s a private folder (mode %o)" % (runs[0], st.st_mode))
    return runs[0] + "/"


def recorded_arguments(viewer):
    record = viewer + ".argv"
    wait_until(lambda: os.path.exists(record), e2e.STEP_SECONDS, "the viewer started")
    with open(record, "rb") as f:
        return f.read().split(b"\0")[:-1]


def run(args):
    case = ViewerCase(args, "quick-view", "")
    viewer = stub_viewer(case.folder("stub programs"))
    case.extra = "[QuickView]\nQViewOpt=False\nQViewAlert=0\nQuickView=%s\nQViewOther=\n" % viewer
    try:
        archive = os.path.join(case.folder("archives"), "view.Hox")
        kvl.write(archive, "plain", ENTRIES)
        case.arguments = (archive,)
        case.start()
        with case.step("the archive named on the command line is listed"):
            case.wait_rows(len(ENTRIES), "the archive listed at start-up")

        settings = os.path.join(case.program.program_folder, "Settings.ini")
        with case.step("Actions, QuickView Options..., then &Close writes its section"):
            case.keys.key(case.main, "alt+a", "u")
            options = case.keys.window(OPTIONS, "the QuickView options window")
            case.keys.key(options, "alt+c")
            case.keys.gone(OPTIONS, "the options window closed by &Close")
            temp = os.path.join(case.program.root, "tmp", "hoxley-%d" % os.getuid()) + "/"
            with open(settings, encoding="utf-8") as f:
                text = f.read().replace("\r\n", "\n")
            expected = ("[QuickView]\nQViewOpt=False\nQViewAlert=0\nQuickView=%s\n"
                        "QViewOther=%s\n" % (viewer, temp))
            if expected not in text:
                raise StepFailed("Settings.ini holding %r; it holds %r" % (expected, text))

        name, data = ENTRIES[1]
        with case.step("Quick view (Ctrl+Q) of %r starts the viewer on its copy" % name):
            case.select_row(1, len(ENTRIES))
            case.keys.key(case.main, "ctrl+q")
            argv = recorded_arguments(viewer)
            copy = (run_folder(temp) + "/").encode() + name
            if argv != [viewer.encode(), copy]:
                raise StepFailed("the viewer's arguments %r, expected %r"
                                 % (argv, [viewer.encode(), copy]))
            with open(copy, "rb") as f:
                if f.read() != data:
                    raise StepFailed("the copy %r holding the entry's bytes" % copy)
            case.wait_idle("the busy window closed after the extraction")

        with case.step("no command in the entry's name ran"):
            for folder, _, files in os.walk(case.root):
                if "PWNED.txt" in files:
                    raise StepFailed("no PWNED.txt; found one in %s" % folder)

        case.exit()
    finally:
        case.close()
