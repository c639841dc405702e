"""A private X display (Xvfb), the program started on it in private folders, and the keyboard
driven through xdotool. Every wait is bounded and ends on a condition."""

import os
import re
import select
import signal
import subprocess
import time


class StepFailed(Exception):
    pass


def wait_until(condition, seconds, expected):
    """Polls condition() until it returns a true value, which is returned; raises StepFailed
    naming what was expected (a text, or a function that tells it) when `seconds` pass
    first."""
    deadline = time.monotonic() + seconds
    delay = 0.02
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = expected() if callable(expected) else expected
            raise StepFailed("%s (waited %.0f s)" % (text, seconds))
        time.sleep(delay)
        delay = min(delay * 1.5, 0.2)


def terminate(process):
    """Ends a helper process that is still running: SIGTERM, then SIGKILL after 5 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Display:
    """An Xvfb server of its own, answering X requests before it is handed out. Xvfb picks the
    display number itself (-displayfd without a number): it takes the first one whose lock file
    and sockets it can make, so servers started at once, and sockets other servers hold where
    no lock file shows them, never make it fail. A server that ends, or reports its number and
    still takes no connections on a loaded machine, is stopped and another one started."""

    ATTEMPTS = 5

    def __init__(self, seconds):
        failures = []
        for _ in range(self.ATTEMPTS):
            try:
                self._start(seconds)
                return
            except StepFailed as failure:
                failures.append(str(failure))
        raise StepFailed("no Xvfb display answered: " + "; ".join(failures))

    def _start(self, seconds):
        self.name = "(not yet numbered)"
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        ready, _, _ = select.select([read_end], [], [], seconds)
        reported = os.read(read_end, 32).decode().strip() if ready else ""
        os.close(read_end)
        if not reported.isdigit():
            self.stop()
            raise StepFailed("Xvfb did not start within %d s%s" % (seconds, self._complaint()))
        self.name = ":" + reported
        try:
            wait_until(self._answers, seconds, "display %s did not answer" % self.name)
        except StepFailed:
            self.stop()
            raise

    def _complaint(self):
        """The last line Xvfb wrote before it ended, if it did."""
        if self.server.poll() is None:
            return ""
        lines = self.server.stderr.read().decode(errors="replace").strip().splitlines()
        return " (%s)" % lines[-1] if lines else ""

    def _answers(self):
        if self.server.poll() is not None:
            raise StepFailed("Xvfb on %s ended with code %d%s"
                             % (self.name, self.server.returncode, self._complaint()))
        try:
            return subprocess.run(["xdpyinfo", "-display", self.name],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=10).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        terminate(self.server)


class WindowManager:
    """openbox managing the display's windows, in private folders of its own; handed out once
    it has taken the display."""

    def __init__(self, command, display, root, seconds):
        self.display = display
        for name in ("config", "cache", "data"):
            os.makedirs(os.path.join(root, name), exist_ok=True)
        env = dict(os.environ, DISPLAY=display, HOME=root,
                   XDG_CONFIG_HOME=os.path.join(root, "config"),
                   XDG_CACHE_HOME=os.path.join(root, "cache"),
                   XDG_DATA_HOME=os.path.join(root, "data"))
        try:
            self.process = subprocess.Popen([command, "--sm-disable"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except FileNotFoundError:
            raise StepFailed("the window manager %s (scripts/setup --tests installs openbox)"
                             % command)
        try:
            wait_until(self._managing, seconds, "%s managing display %s" % (command, display))
        except StepFailed:
            self.stop()
            raise

    def _managing(self):
        if self.process.poll() is not None:
            raise StepFailed("the window manager ended with code %d: %s" % (
                self.process.returncode, self.process.stderr.read().decode(errors="replace")))
        out = subprocess.run(["xprop", "-display", self.display, "-root",
                              "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                             timeout=10).stdout
        return "window id #" in out

    def stop(self):
        terminate(self.process)


class Keyboard:
    """xdotool on one display."""

    def __init__(self, display, seconds):
        self.env = dict(os.environ, DISPLAY=display)
        self.seconds = seconds
        # False: the keys go where the program put the focus, once that is the window named;
        # a window the program leaves without the focus fails the step.
        self.focus_windows = True

    def _run(self, *args, seconds=None):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                              text=True, timeout=(seconds or self.seconds) + 5)

    def visible(self, title):
        """The ids of the visible windows whose title matches the regular expression."""
        out = self._run("search", "--onlyvisible", "--name", title).stdout
        return [w for w in out.split() if w.isdigit()]

    def window(self, title, expected=None, seconds=None):
        """Waits for a visible window whose title matches; returns its id."""
        seconds = seconds or self.seconds
        deadline = time.monotonic() + seconds
        # A search can end early with an X error when a window it looks at goes away meanwhile
        # (a dialog closing): it is asked again until the time is up.
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise StepFailed("%s: no window titled /%s/ within %d s"
                                 % (expected or "window", title, seconds))
            found = subprocess.run(
                ["timeout", "%.1f" % left, "xdotool", "search", "--sync", "--onlyvisible",
                 "--name", title], env=self.env, capture_output=True, text=True)
            ids = found.stdout.split()
            if found.returncode == 0 and ids:
                return ids[0]
            time.sleep(0.05)  # polled again, within the same bound

    def gone(self, title, expected, seconds=None):
        wait_until(lambda: not self.visible(title), seconds or self.seconds,
                   "%s: window /%s/ still shown" % (expected, title))

    def focused(self):
        """The id of the window that has the input focus (its top-level window)."""
        out = self._run("getwindowfocus").stdout.strip()
        return out if out.isdigit() else None

    def focus(self, window):
        if not self.focus_windows:
            wait_until(lambda: self.focused() == window, self.seconds,
                       lambda: "the focus in window %s, not in %s" % (window, self.focused()))
            return
        # The window is given the input focus directly, with or without a window manager.
        self._run("windowfocus", "--sync", window)

    def key(self, window, *keys):
        self.focus(window)
        self._run("key", "--clearmodifiers", *keys)

    def type(self, window, text):
        self.focus(window)
        self._run("type", "--delay", "4", text)

    def geometry(self, window):
        """(x, y, width, height) of the window; None once it is gone."""
        out = self._run("getwindowgeometry", "--shell", window).stdout
        values = dict(re.findall(r"^(\w+)=(\d+)$", out, re.M))
        keys = ("X", "Y", "WIDTH", "HEIGHT")
        return tuple(int(values[k]) for k in keys) if all(k in values for k in keys) else None

    def frame(self, window):
        """(x, y, width, height) of the window with the frame its window manager gave it (none
        without one); None once it is gone."""
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True,
                              text=True, timeout=self.seconds + 5).stdout
        fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)$",
                                 info, re.M))
        keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        if not all(k in fields for k in keys):
            return None
        x, y, width, height = (int(fields[k]) for k in keys)
        extents = self.property(window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0,) * 4
        return x - left, y - top, width + left + right, height + top + bottom

    def property(self, window, name):
        """The text of a window property after its "=", or None when it is not set."""
        out = subprocess.run(["xprop", "-id", window, name], env=self.env, capture_output=True,
                             text=True, timeout=self.seconds + 5).stdout
        return out.split("=", 1)[1].strip() if "=" in out else None

    def screen_size(self):
        out = subprocess.run(["xwininfo", "-root"], env=self.env, capture_output=True,
                             text=True, timeout=self.seconds + 5).stdout
        return tuple(int(re.search(r"^\s*%s:\s+(\d+)$" % k, out, re.M).group(1))
                     for k in ("Width", "Height"))

    def click(self, x, y):
        self._run("mousemove", "--sync", str(x), str(y), "click", "1")


class Program:
    """The program under test, in folders of its own below `root`."""

    def __init__(self, executable, display, root, arguments=(), cwd=None, answers=""):
        self.root = root
        folders = {name: os.path.join(root, name)
                   for name in ("home", "tmp", "config", "data", "runtime", "program")}
        for path in folders.values():
            os.makedirs(path, exist_ok=True)
        os.chmod(folders["runtime"], 0o700)
        self.program_folder = folders["program"]
        self.message_log = os.path.join(root, "messages.log")
        self.output = os.path.join(root, "hoxley.log")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "HOME": folders["home"],
            "TMPDIR": folders["tmp"],
            "XDG_CONFIG_HOME": folders["config"],
            "XDG_DATA_HOME": folders["data"],
            "XDG_RUNTIME_DIR": folders["runtime"],
            "HOXLEY_REGISTRY_FILE": os.path.join(folders["config"], "registry.reg"),
            "HOXLEY_PROGRAM_DIR": folders["program"],
            "HOXLEY_DESKTOP_INTEGRATION": "0",
            "HOXLEY_TEST_MSGBOX": self.message_log,
            "HOXLEY_TEST_ANSWERS": answers,
            "LC_ALL": "en_GB.UTF-8",
            # Local time is not UTC, so a time written in the wrong zone shows.
            "TZ": "XST-5:30",
        }
        self.command = [executable, *arguments]
        self.cwd = cwd or folders["home"]
        self.process = None

    def write_settings(self, text):
        with open(os.path.join(self.program_folder, "Settings.ini"), "w") as f:
            f.write(text)

    def start(self):
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen(self.command, env=self.env, cwd=self.cwd,
                                            stdout=out, stderr=subprocess.STDOUT)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def messages(self):
        """The message boxes shown so far: (buttons, icon, text, answer) each."""
        try:
            with open(self.message_log, encoding="utf-8", errors="replace") as f:
                return [tuple(line.rstrip("\n").split("\t")) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def output_tail(self, lines=20):
        try:
            with open(self.output, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except FileNotFoundError:
            return ""

    def stop(self):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
