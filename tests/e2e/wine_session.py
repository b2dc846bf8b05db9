"""A private X display and Wine prefix for the end-to-end tests, the driver
program that looks at and pokes another program's windows, and the program
under test. Everything started here is stopped here, and every wait is
bounded."""

import json
import os
import select
import shutil
import signal
import subprocess
import time

FIRST_DISPLAY = 90
LAST_DISPLAY = 190
DESKTOP_SIZE = "1024x768"
PREFIX_READY_MARK = "cartpatch-prefix-ready"
# The symbol font that draws the caption buttons: Debian's Wine ships it but
# does not find it, and frames then show letters in place of the buttons.
CAPTION_BUTTON_FONTS = ("/usr/share/wine/fonts/marlett.ttf", "/usr/share/fonts/wine/marlett.ttf")
PREFIX_CREATION_TIMEOUT = 300
DISPLAY_START_TIMEOUT = 15
WINE_COMMAND_TIMEOUT = 60
DRIVER_REPLY_MARGIN = 15
DRIVER_START_TIMEOUT = 60


class HarnessError(Exception):
    """The test environment itself failed, not the program under test."""


def run_bounded(command, env, timeout, check=True):
    completed = subprocess.run(command, env=env, timeout=timeout, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if check and completed.returncode != 0:
        raise HarnessError(f"{command[0]} failed with {completed.returncode}: "
                           f"{completed.stdout.decode(errors='replace')[-2000:]}")
    return completed


def stop_process(process, grace=5):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)


def display_is_taken(number):
    return (os.path.exists(f"/tmp/.X11-unix/X{number}") or
            os.path.exists(f"/tmp/.X{number}-lock"))


class XDisplay:
    """Xvfb on the first display number from FIRST_DISPLAY up that nothing uses."""

    def __init__(self, log_folder):
        self.process = None
        self.name = None
        for number in range(FIRST_DISPLAY, LAST_DISPLAY):
            if display_is_taken(number):
                continue
            if self._start(number, log_folder):
                return
        raise HarnessError("no free X display number for Xvfb")

    def _start(self, number, log_folder):
        log = open(os.path.join(log_folder, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        deadline = time.monotonic() + DISPLAY_START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False  # another server took the number first
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                self.name = f":{number}"
                return True
            time.sleep(0.1)
        stop_process(self.process)
        raise HarnessError("Xvfb did not come up in time")

    def stop(self):
        stop_process(self.process)


class WineSession:
    """A Wine prefix of the tests' own, set to a virtual desktop, on a display."""

    def __init__(self, work_folder, display):
        self.prefix = os.path.join(work_folder, "wineprefix")
        self.env = dict(os.environ)
        for variable in ("LC_ALL", "LC_CTYPE", "LANGUAGE", "WINEARCH", "WINELOADER", "WINESERVER"):
            self.env.pop(variable, None)
        self.env.update({
            "WINEPREFIX": self.prefix,
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "WINEDEBUG": "-all",
            # Wine takes its ANSI code page from the locale: this one gives 1252.
            "LANG": "C.UTF-8",
            "DISPLAY": display.name,
        })
        self.kill_server()
        if not os.path.exists(os.path.join(self.prefix, PREFIX_READY_MARK)):
            self._create_prefix()
        self._add_caption_button_font()

    def _create_prefix(self):
        shutil.rmtree(self.prefix, ignore_errors=True)
        print(f"Creating the Wine prefix {self.prefix} (can take a minute)", flush=True)
        run_bounded(["wineboot", "-i"], self.env, PREFIX_CREATION_TIMEOUT)
        run_bounded(["wineserver", "-w"], self.env, PREFIX_CREATION_TIMEOUT)
        # A virtual desktop draws captions and frames and takes keyboard input
        # without a window manager.
        self.wine(["reg", "add", r"HKCU\Software\Wine\Explorer\Desktops", "/v", "Default", "/d",
                   DESKTOP_SIZE, "/f"])
        self.wine(["reg", "add", r"HKCU\Software\Wine\Explorer", "/v", "Desktop", "/d", "Default", "/f"])
        run_bounded(["wineserver", "-w"], self.env, WINE_COMMAND_TIMEOUT)
        with open(os.path.join(self.prefix, PREFIX_READY_MARK), "w"):
            pass

    def _add_caption_button_font(self):
        fonts = os.path.join(self.prefix, "drive_c", "windows", "Fonts")
        for font in CAPTION_BUTTON_FONTS:
            target = os.path.join(fonts, os.path.basename(font))
            if os.path.exists(font) and os.path.isdir(fonts) and not os.path.exists(target):
                shutil.copyfile(font, target)
                return

    def wine(self, arguments, timeout=WINE_COMMAND_TIMEOUT):
        return run_bounded(["wine"] + arguments, self.env, timeout)

    def start(self, program, arguments=(), cwd=None):
        return subprocess.Popen(["wine", program, *arguments], env=self.env, cwd=cwd,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)

    def xdotool(self, *arguments):
        return run_bounded(["xdotool", *arguments], self.env, WINE_COMMAND_TIMEOUT).stdout.decode()

    def kill_server(self):
        if os.path.isdir(self.prefix):
            run_bounded(["wineserver", "-k"], self.env, WINE_COMMAND_TIMEOUT, check=False)
            run_bounded(["wineserver", "-w"], self.env, WINE_COMMAND_TIMEOUT, check=False)


def windows_path(posix_path):
    """The path as a Windows program sees it through Wine's Z: drive."""
    return "Z:" + os.path.abspath(posix_path).replace("/", "\\")


class Driver:
    """The driver program, kept running; one command line out, one JSON line back."""

    def __init__(self, session, driver_program):
        self.process = subprocess.Popen(["wine", driver_program], env=session.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.pending = b""
        self.request("windows", "", timeout=DRIVER_START_TIMEOUT)

    def request(self, *fields, timeout=DRIVER_REPLY_MARGIN):
        line = "\t".join(str(field) for field in fields) + "\n"
        self.process.stdin.write(line.encode("utf-8"))
        self.process.stdin.flush()
        reply = json.loads(self._read_line(timeout))
        return reply

    def ask(self, *fields, wait_ms=0):
        """A request that must succeed; waits inside the driver count toward the timeout."""
        reply = self.request(*fields, timeout=wait_ms / 1000 + DRIVER_REPLY_MARGIN)
        if not reply["ok"]:
            raise AssertionError(f"driver: {fields[0]} failed: {reply['error']}")
        return reply

    def _read_line(self, timeout):
        deadline = time.monotonic() + timeout
        stream = self.process.stdout.fileno()
        while b"\n" not in self.pending:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise HarnessError("the driver did not answer in time")
            ready, _, _ = select.select([stream], [], [], remaining)
            if ready:
                chunk = os.read(stream, 65536)
                if not chunk:
                    raise HarnessError("the driver ended")
                self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode("utf-8")

    def stop(self):
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            pass
        stop_process(self.process)


def install_stop_on_signals():
    """Turns SIGTERM (a test runner's timeout) into an exception, so that the
    clean-up code still runs and nothing is left behind."""
    def stop(signal_number, _frame):
        raise KeyboardInterrupt(f"signal {signal_number}")
    signal.signal(signal.SIGTERM, stop)


def stop_harness(driver, session, display):
    """Stops whichever of the driver, the Wine server and the display were
    started, in that order: the driver runs inside Wine, Wine on the display."""
    if driver:
        driver.stop()
    if session:
        session.kill_server()
    if display:
        display.stop()
