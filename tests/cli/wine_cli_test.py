#!/usr/bin/env python3
"""Runs the 32-bit Windows cartpatch-cli.exe under Wine on real files and
checks its output lines, exit codes and the bytes it writes.

usage: wine_cli_test.py CARTPATCH_CLI_EXE RUN_FOLDER
The Wine prefix lives in RUN_FOLDER; its wineserver is stopped at the end."""

import json
import os
import shutil
import subprocess
import sys

COMMAND_TIME_LIMIT = 120  # seconds; the first run also sets up the prefix
SIZE = 0x400
DATA_END = 0x2F3
PLAIN_ENTRY = bytes([0x2E, 0x00, 0x00, 0xEA])
INTRO_ENTRY = bytes([0x3F, 0x00, 0x00, 0xEA])  # intro at 8 + 4 * 0x3F = 0x104
INTRO_START = 0x104
EXIT_BAD_USAGE = 64
FIXED_VALUE_OFFSET = 0xB2  # the header byte every cartridge holds
FIXED_VALUE = 0x96
# Expanding * and ? and keeping backups on Windows come with the Windows
# file and argument code. Until that is in the build, those two checks are
# expected to fail; a pass says to turn this on.
WINDOWS_LAYER_IN_BUILD = False

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def check_windows_layer(condition, what):
    if WINDOWS_LAYER_IN_BUILD:
        check(condition, what)
    elif condition:
        check(False, "passes now, set WINDOWS_LAYER_IN_BUILD: " + what)
    else:
        print("expected failure until the Windows file and argument code is in the build:", what, flush=True)


def plain_image(data_end=DATA_END):
    data = bytearray(0xFF for _ in range(SIZE))
    for at in range(min(data_end, SIZE)):
        value = (at * 7 + 1) & 0xFF
        data[at] = 0 if value == 0xFF else value
    data[0:4] = PLAIN_ENTRY
    data[FIXED_VALUE_OFFSET] = FIXED_VALUE
    return bytes(data)


def with_entry(image, entry):
    return entry + image[4:]


class Wine:
    def __init__(self, program, folder):
        self.program = program
        self.folder = folder
        self.environment = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"), DISPLAY="",
                                WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                                # Windows-1252 as the ANSI code page, whatever the host's locale
                                LC_ALL="C.UTF-8")

    def run(self, *arguments):
        completed = subprocess.run(["wine", self.program, *arguments], cwd=self.files(), env=self.environment,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=COMMAND_TIME_LIMIT)
        normalise = lambda raw: raw.decode("utf-8", "replace").replace("\r\n", "\n")
        return completed.returncode, normalise(completed.stdout), normalise(completed.stderr)

    def files(self):
        return os.path.join(self.folder, "files")

    def put(self, name, data):
        with open(os.path.join(self.files(), name), "wb") as file:
            file.write(data)

    def get(self, name):
        with open(os.path.join(self.files(), name), "rb") as file:
            return file.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.files(), name))

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.environment, timeout=COMMAND_TIME_LIMIT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def test_version(wine):
    code, out, err = wine.run("--version")
    check(code == 0, "--version exits 0, got %d" % code)
    check(out.startswith("cartpatch-cli ") and out.endswith("\n"), "--version prints its name: %r" % out)


def test_batch_in_place(wine):
    wine.put("plain.gba", plain_image())
    wine.put("full.gba", plain_image(SIZE))
    wine.put("notes.txt", b"Notes on the games in this folder.\n" * 8)
    code, out, err = wine.run("trim-ffs", "notes.txt", "plain.gba", "full.gba", "missing.gba")
    check(code == 2, "batch exits with the highest failure's code 2, got %d" % code)
    check(out == "plain.gba: FF's trimmed successfully!\nfull.gba: There are no FF's!\n", "batch stdout: %r" % out)
    lines = err.splitlines()
    check(len(lines) == 3 and lines[0].startswith("cartpatch-cli: notes.txt: not a Game Boy Advance cartridge image")
          and lines[1].startswith("cartpatch-cli: missing.gba: Invalid input filename! (")
          and lines[2] == "4 files: 1 changed, 1 skipped, 2 failed", "batch stderr: %r" % err)
    trimmed = plain_image()[:DATA_END] + bytes(SIZE - DATA_END)
    check(wine.get("plain.gba") == trimmed, "plain.gba trimmed in place")
    check(wine.get("full.gba") == plain_image(SIZE), "full.gba left as it was")
    check(not wine.exists("missing.gba"), "no missing.gba created")


def test_output_option(wine):
    wine.put("game.gba", plain_image())
    code, out, err = wine.run("multirom", "game.gba", "-o", "patched.gba")
    check(code == 0 and err == "", "multirom -o succeeds: %d %r" % (code, err))
    check(out == "game.gba: Multi-ROM patched successfully!\n", "multirom stdout: %r" % out)
    check(wine.get("game.gba") == plain_image(), "the input of -o is left as it was")
    patched = wine.get("patched.gba")
    check(len(patched) == SIZE, "the output keeps the size")
    check(patched[0:4] == bytes([0xBB, 0x00, 0x00, 0xEA]), "entry word points at 0x2F4")
    check(patched[0x2F4:0x2F8] == bytes([0x03, 0x04, 0xA0, 0xE3]), "the routine starts at 0x2F4")
    check(patched[0x314:0x318] == bytes([0x69, 0xFF, 0xFF, 0xEA]), "the branch back to 0xC0 follows it")
    check(patched[0x318:] == plain_image()[0x318:], "the rest of the tail is untouched")


def test_remove_intro(wine):
    wine.put("intro.gba", with_entry(plain_image(), INTRO_ENTRY))
    code, out, err = wine.run("remove-intro", "intro.gba")
    check(code == 0 and out == "intro.gba: Intro removed successfully!\n", "remove-intro: %d %r %r" % (code, out, err))
    expected = plain_image()[:INTRO_START] + bytes([0xFF]) * (SIZE - INTRO_START)
    check(wine.get("intro.gba") == expected, "intro blanked and entry word reset")


def test_info_json(wine):
    wine.put("intro.gba", with_entry(plain_image(), INTRO_ENTRY))
    code, out, err = wine.run("info", "--json", "intro.gba", "missing.gba")
    check(code == 1, "info exits 1 for the missing file, got %d" % code)
    check(err.startswith("cartpatch-cli: missing.gba: Invalid input filename! ("), "info stderr: %r" % err)
    try:
        report = json.loads(out)
    except ValueError:
        check(False, "info --json prints valid JSON: %r" % out)
        return
    files = report["files"]
    check(report["schema"] == 1, "info --json schema: %r" % report)
    check([entry["file"] for entry in files] == ["intro.gba", "missing.gba"], "info --json names: %r" % report)
    check(files[0]["intro_start"] == INTRO_START and files[0]["size"] == SIZE, "intro facts: %r" % files[0])
    check(files[0]["entry_word"] == "0xEA00003F" and files[0]["is_cartridge"], "entry word: %r" % files[0])
    check(files[1]["result"] == 1 and files[1]["reason"], "missing file result: %r" % files[1])


def test_json_names_are_utf8(wine):
    # The program gets the name in the ANSI code page; JSON must carry UTF-8.
    name = "caf\u00e9.gba"
    wine.put(name, plain_image())
    code, out, err = wine.run("info", "--json", name)
    check(code == 0, "info on a non-ASCII name exits 0, got %d: %r" % (code, err))
    try:
        check(json.loads(out)["files"][0]["file"] == name, "the JSON name is the UTF-8 name: %r" % out)
    except ValueError:
        check(False, "info --json on a non-ASCII name prints valid JSON: %r" % out)


def test_bad_usage(wine):
    wine.put("a.gba", plain_image())
    wine.put("b.gba", plain_image())
    for arguments in (["trim-ffs", "a.gba", "b.gba", "-o", "out.gba"], ["trim-ffs", "a.gba", "--fast"],
                      ["patch", "a.gba"], []):
        code, out, err = wine.run(*arguments)
        check(code == EXIT_BAD_USAGE, "%r exits 64, got %d" % (arguments, code))
        check(out == "" and err.startswith("cartpatch-cli: ") and "usage:" in err, "%r usage: %r" % (arguments, err))
    check(wine.get("a.gba") == plain_image() and wine.get("b.gba") == plain_image(), "bad usage touches no file")
    check(not wine.exists("out.gba"), "bad usage creates no output")


def test_windows_file_handling(wine):
    # The Windows side of the safe write: a temporary file beside the output,
    # moved over it in one step, and nothing left behind on any outcome.
    expected_names = set(os.listdir(wine.files())) | {"folder.gba", "game.gba", "old.gba"}
    os.makedirs(os.path.join(wine.files(), "folder.gba"), exist_ok=True)
    wine.put("game.gba", plain_image())
    wine.put("old.gba", b"old")
    code, out, err = wine.run("multirom", "game.gba", "-o", "old.gba")
    check(code == 0 and wine.get("old.gba")[0:4] == bytes([0xBB, 0x00, 0x00, 0xEA]),
          "an existing output is replaced: %d %r" % (code, err))
    code, out, err = wine.run("trim-ffs", "folder.gba")
    check(code == 1 and err.startswith("cartpatch-cli: folder.gba: Invalid input filename! ("),
          "a folder is no image: %d %r" % (code, err))
    code, out, err = wine.run("trim-ffs", "game.gba", "-o", "no\\such\\folder\\out.gba")
    check(code == 4 and err.startswith("cartpatch-cli: no\\such\\folder\\out.gba: Could not write the output file! ("),
          "an output in a missing folder cannot be written: %d %r" % (code, err))
    code, out, err = wine.run("trim-ffs", "game.gba", "-o", ".\\game.gba")
    trimmed = plain_image()[:DATA_END] + bytes(SIZE - DATA_END)
    check(code == 0 and wine.get("game.gba") == trimmed, "the input named another way ends trimmed: %d %r" % (code, err))
    check(set(os.listdir(wine.files())) == expected_names,
          "no temporary file is left behind: %r" % sorted(set(os.listdir(wine.files())) - expected_names))


def test_patterns_expand_in_sorted_order(wine):
    # cmd and PowerShell pass *.gba on as it is; the program expands it.
    os.makedirs(os.path.join(wine.files(), "pattern"), exist_ok=True)
    for name in ("b.gba", "A.gba", "c.sav"):
        wine.put(os.path.join("pattern", name), plain_image())
    code, out, err = wine.run("trim-ffs", "pattern\\*.gba")
    expanded = code == 0 and out == ("pattern\\A.gba: FF's trimmed successfully!\n"
                                     "pattern\\b.gba: FF's trimmed successfully!\n")
    check_windows_layer(expanded, "*.gba stands for the .gba files, sorted: %d %r %r" % (code, out, err))
    check(wine.get(os.path.join("pattern", "c.sav")) == plain_image(), "c.sav is left alone")


def test_recursive_and_backup(wine):
    os.makedirs(os.path.join(wine.files(), "tree", "Sub Folder"), exist_ok=True)
    wine.put(os.path.join("tree", "Sub Folder", "Game.GBA"), with_entry(plain_image(), INTRO_ENTRY))
    wine.put(os.path.join("tree", "notes.txt"), b"notes")
    code, out, err = wine.run("remove-intro", "-r", "--backup", "tree")
    check(code == 0 and out == "tree\\Sub Folder\\Game.GBA: Intro removed successfully!\n",
          "-r finds the image under a folder: %d %r %r" % (code, out, err))
    code, out, err = wine.run("remove-intro", "-n", "-r", "tree\\")
    check(code == 0 and out == "tree\\Sub Folder\\Game.GBA: There is no intro!\n",
          "-r takes a folder written with a separator at its end: %d %r %r" % (code, out, err))
    backup = os.path.join("tree", "Sub Folder", "Game.GBA.bak")
    check_windows_layer(wine.exists(backup) and wine.get(backup) == with_entry(plain_image(), INTRO_ENTRY),
                        "--backup keeps the old bytes beside the file")


def main():
    program, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(os.path.join(folder, "files"), ignore_errors=True)
    os.makedirs(os.path.join(folder, "files"))
    wine = Wine(program, folder)
    try:
        wine.run("--version")  # sets up the prefix; its own chatter is not ours
        for test in (test_version, test_batch_in_place, test_output_option, test_remove_intro, test_info_json,
                     test_json_names_are_utf8, test_bad_usage, test_windows_file_handling,
                     test_patterns_expand_in_sorted_order, test_recursive_and_backup):
            print("---", test.__name__, flush=True)
            test(wine)
    finally:
        wine.stop()
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
