"""The file-type registration as the desktop's own tools see it, in private XDG folders and with
no desktop session: after the first start of the build-tree hoxley the desktop entry passes
desktop-file-validate; xdg-mime, gio mime and the generic xdg-open resolve application/x-kvl to
hoxley and xdg-open starts it on the archive; the icons are in the icon cache's index and the
MIME type names its icon; other applications' defaults stay; no lock file lies beside
mimeapps.list; a second start changes no file."""

import hashlib
import os
import subprocess

import desktop
import kvl
from desktop import StepFailed, wait_until
from hoxley_e2e import MAIN, SETTINGS, START_SECONDS, STEP_SECONDS, Case

HANDLER = "hoxley-kvl-build.desktop"  # a build-tree run's own entry
OTHER_DEFAULTS = "[Default Applications]\nimage/png=viewer.desktop\ntext/plain=ed.desktop\n"
ENTRIES = [(b"opened.txt", b"opened by xdg-open\n")]


def snapshot(*folders):
    """Every file below the folders: its size, modification time and digest."""
    files = {}
    for top in folders:
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    continue
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                st = os.stat(path)
                files[path] = (st.st_size, st.st_mtime_ns, digest)
    return files


def tool(program, *command):
    done = subprocess.run(list(command), env=program.env, capture_output=True, text=True,
                          timeout=STEP_SECONDS + 20)
    return done.returncode, done.stdout + done.stderr


def session_free(program, root):
    """The program's environment for a plain X session: no desktop, private system folders."""
    env = program.env
    env["HOXLEY_DESKTOP_INTEGRATION"] = "1"
    env["XDG_DATA_DIRS"] = os.path.join(root, "sysdata")
    env["XDG_CONFIG_DIRS"] = os.path.join(root, "sysconfig")
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"):
        env.pop(name, None)


def start_and_exit(case, what):
    with case.step(what):
        case.ended = False
        case.program.start()
        case.main = case.keys.window(MAIN, "the main window", START_SECONDS)
    case.exit()


def run(args):
    case = Case(args, "desktop")
    try:
        case.display = desktop.Display(STEP_SECONDS)
        case.keys = desktop.Keyboard(case.display.name, STEP_SECONDS)
        case.program = desktop.Program(case.hoxley, case.display.name, case.folder("run"), (),
                                       case.cwd, case.answers)
        program = case.program
        session_free(program, case.root)
        program.write_settings(SETTINGS)
        env = program.env
        data, config = env["XDG_DATA_HOME"], env["XDG_CONFIG_HOME"]
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write(OTHER_DEFAULTS)

        start_and_exit(case, "first start: the file type registered")

        case.ended = True
        with case.step("the desktop entry passes desktop-file-validate and names our icon"):
            entry = os.path.join(data, "applications", HANDLER)
            code, out = tool(program, "desktop-file-validate", entry)
            if code != 0 or out.strip():
                raise StepFailed("a valid desktop entry, validator said %r" % out)
            with open(entry) as f:
                text = f.read()
            if "\nIcon=hoxley\n" not in text:
                raise StepFailed("Icon=hoxley in %r" % text)

        with case.step("xdg-mime, gio mime and the desktop database name hoxley"):
            archive = os.path.join(case.folder("files"), "x.Kvl")
            kvl.write(archive, "plain", ENTRIES)
            checks = [
                (["xdg-mime", "query", "filetype", archive], "application/x-kvl"),
                (["xdg-mime", "query", "default", "application/x-kvl"], HANDLER),
            ]
            for command, expected in checks:
                code, out = tool(program, *command)
                if code != 0 or out.strip() != expected:
                    raise StepFailed("%s gives %r, said %r" % (" ".join(command), expected, out))
            code, out = tool(program, "gio", "mime", "application/x-kvl")
            if code != 0 or "Default application" not in out or "Registered applications" \
                    not in out or HANDLER not in out.split("Registered applications", 1)[1]:
                raise StepFailed("gio mime lists %s as default and registered, said %r"
                                 % (HANDLER, out))
            with open(os.path.join(data, "applications", "mimeinfo.cache")) as f:
                if "application/x-kvl=%s;" % HANDLER not in f.read():
                    raise StepFailed("update-desktop-database run on the applications folder")

        with case.step("the icons are in the cache's index; the type names its icon"):
            themes = os.path.join(data, "icons", "hicolor")
            for icon in ("48x48/apps/hoxley.png", "48x48/mimetypes/application-x-kvl.png",
                         "256x256/apps/hoxley.png", "16x16/mimetypes/application-x-kvl.png"):
                if not os.path.isfile(os.path.join(themes, icon)):
                    raise StepFailed("%s in %s" % (icon, themes))
            with open(os.path.join(themes, "icon-theme.cache"), "rb") as f:
                index = f.read()
            for name in (b"hoxley", b"application-x-kvl"):
                if name + b"\0" not in index:
                    raise StepFailed("%s in gtk-update-icon-cache's index" % name.decode())
            with open(os.path.join(data, "mime", "icons")) as f:
                if "application/x-kvl:application-x-kvl" not in f.read().splitlines():
                    raise StepFailed("the MIME database giving application/x-kvl its icon")

        with case.step("other defaults kept; no lock beside mimeapps.list, ours at run time"):
            with open(os.path.join(config, "mimeapps.list")) as f:
                listed = f.read()
            for line in OTHER_DEFAULTS.splitlines()[1:]:
                if line not in listed.splitlines():
                    raise StepFailed("%s kept in %r" % (line, listed))
            if os.path.exists(os.path.join(config, ".mimeapps.list.lock")):
                raise StepFailed("no lock file beside %s/mimeapps.list" % config)
            if not os.path.isdir(os.path.join(env["XDG_RUNTIME_DIR"], "hoxley")):
                raise StepFailed("the lock folder in XDG_RUNTIME_DIR")

        before = snapshot(data, config)
        start_and_exit(case, "second start")
        case.ended = True
        with case.step("the second start changed no file"):
            after = snapshot(data, config)
            changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
            if changed:
                raise StepFailed("no file changed, changed: %r" % changed)

        with case.step("the generic xdg-open starts hoxley on the archive"):
            opener = subprocess.Popen(["xdg-open", archive], env=env, cwd=case.cwd,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            case.main = case.keys.window(MAIN, "hoxley started by xdg-open", START_SECONDS)
            case.wait_rows(len(ENTRIES), "the archive listed")
            case.keys.key(case.main, "ctrl+x")
            case.keys.gone(MAIN, "hoxley ended by Exit")
            _, errors = opener.communicate(timeout=STEP_SECONDS)
            if opener.returncode != 0:
                raise StepFailed("xdg-open ending well, said %r" % errors.decode())
    finally:
        case.close()
