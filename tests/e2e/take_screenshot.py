#!/usr/bin/env python3
"""Takes the README's picture of the real window: cartpatch.exe under Wine on
a private Xvfb display, cropped to the window.

    take_screenshot.py --program cartpatch.exe --driver e2e_driver.exe \
        --work FOLDER --output docs/cartpatch-window.png
"""

import argparse
import os
import signal
import sys
import time

from wine_session import Driver, WineSession, XDisplay, install_stop_on_signals, run_bounded, stop_harness

CAPTION = "Tamsel, Trim FF's, EEPROM patcher by Orvand"
WINDOW_TIMEOUT_MS = 30000
SETTLE_SECONDS = 1.5  # lets the window finish painting
EXIT_TIMEOUT = 15


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("program", "driver", "work", "output"):
        parser.add_argument(f"--{name}", required=True)
    return parser.parse_args()


def capture(session, window, output):
    run_bounded(["import", "-window", "root", "-crop",
                 f"{window['w']}x{window['h']}+{window['x']}+{window['y']}", "+repage", "-strip",
                 f"PNG8:{os.path.abspath(output)}"], session.env, 60)


def main():
    arguments = parse_arguments()
    install_stop_on_signals()
    os.makedirs(arguments.work, exist_ok=True)
    display = session = driver = program = None
    try:
        display = XDisplay(arguments.work)
        session = WineSession(os.path.abspath(arguments.work), display)
        driver = Driver(session, os.path.abspath(arguments.driver))
        program = session.start(os.path.abspath(arguments.program))
        windows = driver.ask("wait_window", CAPTION, WINDOW_TIMEOUT_MS, wait_ms=WINDOW_TIMEOUT_MS)["windows"]
        if not windows:
            print("the window did not open", file=sys.stderr)
            return 1
        driver.ask("foreground", windows[0]["hwnd"])
        time.sleep(SETTLE_SECONDS)
        capture(session, windows[0], arguments.output)
        print(f"wrote {arguments.output}")
        return 0
    finally:
        if program is not None and program.poll() is None:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait(timeout=EXIT_TIMEOUT)
        stop_harness(driver, session, display)


if __name__ == "__main__":
    sys.exit(main())
