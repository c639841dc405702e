"""The options dialog of the running program: "Warn before extracting" ticked there is asked at
the next extraction at once, written to Settings.ini, and asked again after a restart."""

import os

import kvl
from desktop import StepFailed, wait_until
from hoxley_e2e import MAIN, START_SECONDS, STEP_SECONDS, Case

OPTIONS = r"^Main Options$"
QUESTION = "Are you sure you want to extract the file selected?"
ENTRIES = [(b"first.txt", b"the first entry\n"), (b"second.txt", b"the second entry\n" * 5)]


def settings_line(case, line):
    path = os.path.join(case.program.program_folder, "Settings.ini")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return line in f.read().splitlines()
    except FileNotFoundError:
        return False


def extract_is_questioned(case, when):
    """Extract selected file (Ctrl+E) on the first row asks the question, answered No: nothing
    is extracted."""
    with case.step("%s: Extract selected file (Ctrl+E) asks first; No extracts nothing" % when):
        case.select_row(0, len(ENTRIES))
        case.expected_messages.append(QUESTION)
        case.keys.key(case.main, "ctrl+e")
        wait_until(lambda: len(case.program.messages()) == len(case.expected_messages),
                   STEP_SECONDS, "the question before extracting")
        if case.keys.visible("^Save file"):
            raise StepFailed("no Save dialog after No")
        if os.listdir(case.cwd):
            raise StepFailed("nothing extracted into %s, found %r"
                             % (case.cwd, os.listdir(case.cwd)))


def run(args):
    case = Case(args, "options", answers="no,no", cwd_name="out")
    try:
        archive = os.path.join(case.folder("archives"), "options.Hox")
        kvl.write(archive, "plain", ENTRIES)
        case.arguments = (archive,)
        case.start()
        with case.step("the archive named on the command line is listed"):
            case.wait_rows(len(ENTRIES), "the archive listed at start-up")

        with case.step("File, Options...: Extracting tab, tick Warn before extracting, OK"):
            case.keys.key(case.main, "alt+f", "t")
            dialog = case.keys.window(OPTIONS, "the options dialog")
            # The tab strip has the focus: Right shows the extracting panel, and Tab walks
            # over its two options to the warning box.
            case.keys.key(dialog, "Right", "Tab", "Tab", "Tab", "space", "Return")
            case.keys.gone(OPTIONS, "the options dialog closed by OK")
            wait_until(lambda: settings_line(case, "Warn=1"), STEP_SECONDS,
                       "Settings.ini holding Warn=1")
            for line in ("Prompt=True", "SendTo=False", "Report=True", "Sort=1"):
                if not settings_line(case, line):
                    raise StepFailed("Settings.ini keeping %s" % line)

        extract_is_questioned(case, "at once")

        case.exit()
        with case.step("start hoxley again with the same program folder"):
            case.ended = False
            case.program.start()
            case.main = case.keys.window(MAIN, "the main window after the restart",
                                         START_SECONDS)
            case.wait_rows(len(ENTRIES), "the archive listed after the restart")

        extract_is_questioned(case, "after the restart")
        case.exit()
    finally:
        case.close()
