"""Case setup-run: a setup program built by the running hoxley (File, Install Creator, filled
through the keyboard as in the install-creator case, from the real template of the program
folder) started on the same display in folders of its own and driven through the keyboard:
Install, Close of the registration window once it can be pressed, then CLOSE. The installed
program file, the component in the system folder, the work folder and the menu entry are
checked byte for byte against what was put in."""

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

        setup = desktop.Program(output, case.display.name, case.folder("setup-run"))
        home = os.path.join(setup.root, "home")
        work = os.path.join(setup.root, "tmp", "hoxley-%d" % os.getuid(), "brenmoor")
        system = os.path.join(home, ".local", "lib", "hoxley-system")

        def expect_setup_messages(*texts):
            shown = [m[2] if len(m) > 2 else repr(m) for m in setup.messages()]
            if shown != list(texts):
                raise StepFailed("setup message boxes %r, expected %r" % (shown, list(texts)))

        with case.step("the setup program extracts its payload and shows the setup window"):
            setup.start()
            installer = case.keys.window(INSTALLER, "the setup window", SETUP_START_SECONDS)
            expect_files(work, payload, "the work folder")
            expect_setup_messages()
        with case.step("Install (Tab past the folder to the button, space)"):
            case.keys.key(installer, "Tab", "Tab", "space")
            registration = case.keys.window(REGISTRATION, "the registration window")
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
            expect_setup_messages()
            if not setup.running():
                raise StepFailed("the setup program ended")
        with case.step("CLOSE empties the work folder and ends the setup program"):
            case.keys.key(installer, "space")
            wait_until(lambda: not setup.running(), e2e.STEP_SECONDS, "the setup program ended")
            expect_setup_messages(TEMP_FILES_REMOVED)
            expect_files(work, {}, "the work folder after CLOSE")
            expect_files(install_path, {b"tool.exe": exe_data}, "the install folder after CLOSE")
        case.exit()
    finally:
        if setup:
            setup.stop()
        case.close()
