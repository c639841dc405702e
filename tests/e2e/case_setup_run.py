"""Case setup-run: a setup program built by the running hoxley (File, Install Creator, filled
through the keyboard as in the install-creator case, from the real template of the program
folder) started on the same display in folders of its own and driven through the keyboard:
Install, Close of the registration window once it can be pressed, then CLOSE. The installed
program file, the component in the system folder, the work folder and the menu entry are
checked byte for byte against what was put in. Its windows and its real message boxes (the
template's own damage message, the last one of CLOSE) are centred on the screen by their frame,
and Pre Install and the registration window offer neither minimise nor maximise; with
HOXLEY_E2E_WINDOW_MANAGER set, the setup program runs under that window manager, which frames
its windows."""

import os
import random
import shutil

import desktop
import hoxley_e2e as e2e
import setup_payload
from desktop import StepFailed, wait_until

INSTALLER = r"^Installer$"
REGISTRATION = r"^Registering the dependencies:"
# The pre-install window stays up two seconds after the extraction.
SETUP_START_SECONDS = e2e.STEP_SECONDS + 2
# The registration window pauses two seconds before and after the registrations.
REGISTRATION_SECONDS = e2e.STEP_SECONDS + 4
TEMP_FILES_REMOVED = "All tempfiles have now been removed from your computer."


def files_of(folder):
    return e2e.files_in(folder) if os.path.isdir(folder) else {}


def expect_files(folder, expected, what):
    found = files_of(folder)
    if found != expected:
        raise StepFailed("%s: %r, expected %r" % (what, sorted(found), sorted(expected)))


def check_centred(case, window, what):
    """Waits until the window's frame is centred on the screen, to the pixel that halving an odd
    size loses (a window manager frames a window only after it maps, and the program then places
    it again)."""
    width, height = case.keys.screen_size()
    seen = [None]

    def centred():
        seen.append(case.keys.frame(window))
        if seen[-1] is None:
            return False
        x, y, w, h = seen[-1]
        return abs(2 * x + w - width) <= 2 and abs(2 * y + h - height) <= 2

    def places():
        shown = []
        for frame in seen:
            if not shown or shown[-1] != frame:
                shown.append(frame)
        return shown

    wait_until(centred, e2e.STEP_SECONDS, lambda: "%s centred by its frame on the %dx%d screen;"
               " its frame (x, y, width, height) was %s (None: gone)"
               % (what, width, height, " then ".join(map(repr, places()))))


# Motif hints, which window managers read for a window's buttons: flags (1 functions given,
# 2 decorations given), functions (1 all, 8 minimise, 16 maximise), decorations (1 all,
# 32 minimise, 64 maximise). (openbox draws its own buttons on every framed window whatever they
# say.)
MINIMISE_OR_MAXIMISE = {"functions": 1 | 8 | 16, "decorations": 1 | 32 | 64}


def check_no_minimise_or_maximise(case, window, what):
    hints = case.keys.property(window, "_MOTIF_WM_HINTS")
    values = [int(v, 0) for v in hints.split(",")] if hints else []
    if len(values) < 3 or (values[0] & 3) != 3 or any(
            values[i] & MINIMISE_OR_MAXIMISE[k] for i, k in ((1, "functions"),
                                                            (2, "decorations"))):
        raise StepFailed("%s: window hints without minimise and maximise, found %r"
                         % (what, hints))


def other_window(case, title, known, what):
    """Waits for a visible window of that title other than `known`; returns its id."""
    found = []

    def shown():
        found[:] = [w for w in case.keys.visible(title) if w != known]
        return found

    wait_until(shown, e2e.STEP_SECONDS, what)
    return found[0]


def run(args):
    case = e2e.Case(args, "setup-run", answers="ok")
    setup = None
    try:
        case.start()
        program = case.program.program_folder
        for name in ("zip32.dll", "Unzip32.dll", e2e.SHORTCUT_LIBRARY, "Installer"):
            shutil.copy(os.path.join(args.program_dir, name), program)
        exe_data = random.Random(6102).randbytes(700001)
        exe = os.path.join(case.folder("app"), "tool.exe")
        dep = os.path.join(case.folder("deps"), "helper.ocx")
        for path, data in ((exe, exe_data), (dep, b"7 bytes")):
            with open(path, "wb") as f:
                f.write(data)
        install_path = os.path.join(case.root, "installed", "my tool")
        output = os.path.join(case.folder("out"), "setup")
        e2e.build_setup(case, exe, dep, install_path, output)

        with case.step("the setup program is the real template with its payload"):
            with open(output, "rb") as f:
                head, entries, _, _ = setup_payload.read(f.read())
            with open(os.path.join(program, "Installer"), "rb") as f:
                if head != f.read():
                    raise StepFailed("the setup program does not start with the template")
            payload = {name.encode(): data for name, data in entries}

        case.start_window_manager()

        def setup_program(executable, name):
            """The setup program in folders of its own; its message boxes are real windows."""
            program = desktop.Program(executable, case.display.name, case.folder(name))
            del program.env["HOXLEY_TEST_MSGBOX"]
            return program

        with case.step("the template alone: its damage message centred, OK ends it"):
            template = setup_program(os.path.join(program, "Installer"), "template-run")
            try:
                template.start()
                damaged = case.keys.window(r"^Error$", "the damage message")
                check_centred(case, damaged, "the damage message")
                case.keys.key(damaged, "Return")
                wait_until(lambda: not template.running(), e2e.STEP_SECONDS,
                           "the template ended after OK")
            finally:
                template.stop()

        setup = setup_program(output, "setup-run")
        home = os.path.join(setup.root, "home")
        work = os.path.join(setup.root, "tmp", "hoxley-%d" % os.getuid(), "brenmoor")
        system = os.path.join(home, ".local", "lib", "hoxley-system")

        def expect_no_message_box(installer=None):
            boxes = [w for w in case.keys.visible(r"^(Error|Installer)$") if w != installer]
            if boxes:
                raise StepFailed("no setup message box, found %d" % len(boxes))

        with case.step("Pre Install centred, without minimise and maximise"):
            setup.start()
            preinstall = case.keys.window(r"^Pre Install$", "the pre-install window")
            check_centred(case, preinstall, "Pre Install")
            check_no_minimise_or_maximise(case, preinstall, "Pre Install")
        with case.step("the setup program extracts its payload and shows the setup window"):
            installer = case.keys.window(INSTALLER, "the setup window", SETUP_START_SECONDS)
            check_centred(case, installer, "the setup window")
            expect_files(work, payload, "the work folder")
            expect_no_message_box(installer)
        with case.step("Install (Tab past the folder to the button, space)"):
            case.keys.key(installer, "Tab", "Tab", "space")
            registration = case.keys.window(REGISTRATION, "the registration window")
            check_centred(case, registration, "the registration window")
            check_no_minimise_or_maximise(case, registration, "the registration window")
        with case.step("Close of the registration window once it can be pressed"):
            def closed():
                case.keys.key(registration, "Tab", "space")
                return not case.keys.visible(REGISTRATION)
            wait_until(closed, REGISTRATION_SECONDS, "the registration window closed by Close")
        with case.step("Installation is completed: the files in place byte for byte"):
            expect_files(install_path, {b"tool.exe": exe_data}, "the install folder")
            expect_files(system, {name: payload[name] for name in payload
                                  if name.endswith((b".dll", b".ocx"))}, "the system folder")
            kept = {name: data for name, data in payload.items()
                    if name not in (b"setupinfo.ini", b"DummyIns.ZIP")}
            expect_files(work, kept, "the work folder after the install")
            menu = files_of(os.path.join(setup.root, "data", "applications"))
            exec_line = b'\nExec="%s"\n' % os.path.join(install_path, "tool.exe").encode()
            if list(menu) != [b"My_Tool.desktop"] or exec_line not in menu[b"My_Tool.desktop"]:
                raise StepFailed("menu entries %r" % menu)
            expect_no_message_box(installer)
            if not setup.running():
                raise StepFailed("the setup program ended")
        with case.step("CLOSE empties the work folder, says so centred, OK ends the program"):
            case.keys.key(installer, "space")
            removed = other_window(case, INSTALLER, installer,
                                   "the message \"%s\"" % TEMP_FILES_REMOVED)
            expect_files(work, {}, "the work folder after CLOSE")
            check_centred(case, removed, "the message \"%s\"" % TEMP_FILES_REMOVED)
            case.keys.key(removed, "Return")
            wait_until(lambda: not setup.running(), e2e.STEP_SECONDS, "the setup program ended")
            expect_files(install_path, {b"tool.exe": exe_data}, "the install folder after CLOSE")
        case.exit()
    finally:
        if setup:
            setup.stop()
        case.close()
