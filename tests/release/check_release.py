#!/usr/bin/env python3
"""Checks a built release as a user gets it: what each archive holds, and
the programs run from where the user unpacks them, in folders with a space
in their names. The Windows programs run under Wine on an X display of the
check's own: the window opens with its caption and closes with exit code 0,
and cartpatch-cli.exe prints the version.

usage: check_release.py --dist DIST --version VERSION --driver e2e_driver.exe --work FOLDER"""

import argparse
import os
import subprocess
import sys
import tarfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source folders of the modules borrowed below
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "cli")]

import pe_version  # noqa: E402
from test_window import CAPTION  # noqa: E402
from wine_cli_test import DATA_END, SIZE, check, failures, plain_image  # noqa: E402
from wine_session import Driver, WineSession, XDisplay, install_stop_on_signals, stop_harness  # noqa: E402

ZIP_MEMBERS = ["LICENSE.txt", "README.txt", "cartpatch-cli.exe", "cartpatch.exe"]
TAR_MEMBERS = ["", "/LICENSE", "/README", "/cartpatch-cli"]  # after the archive's folder
# glibc's own libraries: the one thing the Linux program may need from the system.
GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
                   "ld-linux-x86-64.so.2"}
COMMAND_TIMEOUT = 120  # seconds; Wine's first start sets up its prefix
WINDOW_TIMEOUT_MS = 30000
EXIT_TIMEOUT = 15


def check_zip(path, version, folder):
    with zipfile.ZipFile(path) as archive:
        check(archive.namelist() == ZIP_MEMBERS, "zip members: %r" % archive.namelist())
        for name in ("LICENSE.txt", "README.txt"):
            text = archive.read(name)
            check(text.count(b"\n") > 0 and text.count(b"\n") == text.count(b"\r\n"),
                  "%s has CRLF line endings only" % name)
        archive.extractall(folder)
    programs = [os.path.join(folder, name) for name in ("cartpatch.exe", "cartpatch-cli.exe")]
    for problem in pe_version.differences(programs[0], version) + pe_version.differences(programs[1], version):
        check(False, problem)
    return programs


def check_tarball(path, version, folder):
    top = "cartpatch-cli-%s-linux-x86_64" % version
    with tarfile.open(path) as archive:
        members = archive.getmembers()
        check([member.name for member in members] == [top + name for name in TAR_MEMBERS],
              "tarball members: %r" % [member.name for member in members])
        check(all(member.uid == 0 and member.gid == 0 for member in members), "tarball members belong to root")
        archive.extractall(folder, filter="tar")
    program = os.path.join(folder, top, "cartpatch-cli")
    with open(os.path.join(folder, top, "README"), "rb") as readme:
        check(b"\r" not in readme.read(), "the Linux README has LF line endings")

    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    needed = {line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line}
    check(needed <= GLIBC_LIBRARIES, "cartpatch-cli needs only glibc, not %r" % sorted(needed - GLIBC_LIBRARIES))

    version_run = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=COMMAND_TIMEOUT)
    check(version_run.returncode == 0 and version_run.stdout.splitlines()[:1] == ["cartpatch-cli " + version],
          "the Linux cartpatch-cli --version: %r" % version_run.stdout)

    image, trimmed = os.path.join(folder, "game.gba"), os.path.join(folder, "trimmed game.gba")
    with open(image, "wb") as file:
        file.write(plain_image())
    trim = subprocess.run([program, "trim-ffs", image, "-o", trimmed], capture_output=True, timeout=COMMAND_TIMEOUT)
    with open(trimmed, "rb") as file:
        check(trim.returncode == 0 and file.read() == plain_image()[:DATA_END] + bytes(SIZE - DATA_END),
              "the Linux cartpatch-cli trims a file: %r" % trim.stderr)


def check_windows_programs(window_program, cli_program, version, driver_program, work):
    display = session = driver = None
    try:
        display = XDisplay(work)
        session = WineSession(work, display)
        folder = os.path.dirname(cli_program)
        version_run = subprocess.run(["wine", cli_program, "--version"], cwd=folder, env=session.env,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=COMMAND_TIMEOUT)
        printed = version_run.stdout.decode("utf-8", "replace").splitlines()
        check(version_run.returncode == 0 and printed[:1] == ["cartpatch-cli " + version],
              "cartpatch-cli.exe --version under Wine: %r" % printed)

        driver = Driver(session, driver_program)
        process = session.start(window_program, cwd=folder)
        try:
            windows = driver.ask("wait_window", CAPTION, WINDOW_TIMEOUT_MS, wait_ms=WINDOW_TIMEOUT_MS)["windows"]
            check(len(windows) == 1, "cartpatch.exe opens its window: %r" % windows)
            if windows:
                driver.request("close", windows[0]["hwnd"])
                check(process.wait(timeout=EXIT_TIMEOUT) == 0, "cartpatch.exe closes with exit code 0")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=EXIT_TIMEOUT)
    finally:
        stop_harness(driver, session, display)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True, help="the folder scripts/release.sh wrote")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--driver", required=True, help="the end-to-end tests' driver program")
    parser.add_argument("--work", required=True, help="a folder for the unpacked files and the Wine prefix")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    install_stop_on_signals()
    work = os.path.abspath(arguments.work)
    os.makedirs(work, exist_ok=True)
    dist, version = arguments.dist, arguments.version
    print("--- the Linux tarball", flush=True)
    check_tarball(os.path.join(dist, "cartpatch-cli-%s-linux-x86_64.tar.gz" % version), version,
                  os.path.join(work, "unpacked tarball"))
    print("--- the Windows zip", flush=True)
    window_program, cli_program = check_zip(os.path.join(dist, "cartpatch-%s-win32.zip" % version), version,
                                            os.path.join(work, "unpacked zip"))
    print("--- the Windows programs under Wine", flush=True)
    check_windows_programs(window_program, cli_program, version, os.path.abspath(arguments.driver), work)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
