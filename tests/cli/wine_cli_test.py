#!/usr/bin/env python3
"""Runs the 32-bit Windows cartpatch-cli.exe under Wine on real files and
checks its output lines, exit codes and the bytes it writes.

usage: wine_cli_test.py CARTPATCH_CLI_EXE RUN_FOLDER
The Wine prefix lives in RUN_FOLDER; its wineserver is stopped at the end."""

import glob
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from hidden_manifest import hide_manifest  # noqa: E402

COMMAND_TIME_LIMIT = 120  # seconds; the first run also sets up the prefix
SIZE = 0x400
DATA_END = 0x2F3
PLAIN_ENTRY = bytes([0x2E, 0x00, 0x00, 0xEA])
INTRO_ENTRY = bytes([0x3F, 0x00, 0x00, 0xEA])  # intro at 8 + 4 * 0x3F = 0x104
INTRO_START = 0x104
EXIT_BAD_USAGE = 64
FIXED_VALUE_OFFSET = 0xB2  # the header byte every cartridge holds
FIXED_VALUE = 0x96
MULTIROM_ENTRY = bytes([0xBB, 0x00, 0x00, 0xEA])
# The window's limit on a path, and Windows' own for the narrow calls.
LONGEST_WINDOW_PATH = 255
MAX_PATH = 260
# Names cartpatch gives its temporary files, and those of the old
# GetTempFileNameA code ("cpt1A2B.tmp").
TEMPORARY_NAME = re.compile(r"^(\.cartpatch-.*|cpt[0-9A-F]+\.tmp)$", re.IGNORECASE)
FULL_WIDTH_RESULT = "\uff32\uff45\uff53\uff55\uff4c\uff54.gba"
DRIVE_ROOT = "/"
# Large enough that writing it takes a good part of a second, small enough
# for the 32-bit program's memory.
INTERRUPTED_IMAGE_SIZE = 384 << 20
POLL_INTERVAL = 0.005
# Wine runs a program in code page 932 under this locale (scripts/install-deps.sh makes it).
JAPANESE_LOCALE = "ja_JP.UTF-8"  # Z:\ under Wine

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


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

    def run(self, *arguments, program=None, cwd=None, locale=None):
        environment = dict(self.environment, LC_ALL=locale) if locale else self.environment
        completed = subprocess.run(["wine", program or self.program, *arguments], cwd=cwd or self.files(),
                                   env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=COMMAND_TIME_LIMIT)
        normalise = lambda raw: raw.decode("utf-8", "replace").replace("\r\n", "\n")
        left = self.leftover_temporaries()
        check(not left, "%r leaves no temporary file: %r" % (arguments, left))
        return completed.returncode, normalise(completed.stdout), normalise(completed.stderr)

    def leftover_temporaries(self):
        """Temporary files in the folder of the files, below it, or in the drive's root."""
        found = [os.path.join(DRIVE_ROOT, name) for name in os.listdir(DRIVE_ROOT) if TEMPORARY_NAME.match(name)]
        for folder, _folders, names in os.walk(self.files()):
            found += [os.path.join(folder, name) for name in names if TEMPORARY_NAME.match(name)]
        return found

    def attributes(self, name):
        """The DOS attribute letters that Wine's attrib shows, e.g. "AH"."""
        listing = subprocess.run(["wine", "attrib", name], cwd=self.files(), env=self.environment,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=COMMAND_TIME_LIMIT)
        return listing.stdout.decode("utf-8", "replace").split("Z:")[0].replace(" ", "")

    def set_attributes(self, name, *changes):
        subprocess.run(["wine", "attrib", *changes, name], cwd=self.files(), env=self.environment,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=COMMAND_TIME_LIMIT)

    def windows_path(self, name):
        return "Z:" + os.path.join(self.files(), name).replace("/", "\\")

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
    # JSON must carry UTF-8, whatever code page the program's names are in.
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
    check(wine.exists(backup) and wine.get(backup) == with_entry(plain_image(), INTRO_ENTRY),
                        "--backup keeps the old bytes beside the file")


def trimmed_image():
    return plain_image()[:DATA_END] + bytes(SIZE - DATA_END)


def test_lookalike_names_are_other_files(wine):
    # Under the ANSI code page the system would spell these "Result.gba" and
    # "Pokemon.gba": existing, unrelated files.
    wine.put("game.gba", plain_image())
    wine.put("Result.gba", b"unrelated")
    code, out, err = wine.run("multirom", "game.gba", "-o", FULL_WIDTH_RESULT)
    check(code == 0, "multirom to a full-width name succeeds: %d %r" % (code, err))
    check(wine.exists(FULL_WIDTH_RESULT) and
          wine.get(FULL_WIDTH_RESULT)[0:4] == MULTIROM_ENTRY,
          "the full-width name is a new file holding the result")
    check(wine.get("Result.gba") == b"unrelated", "Result.gba is left byte for byte")
    wine.put("Pok\u0113mon.gba", plain_image())
    wine.put("Pokemon.gba", plain_image())
    code, out, err = wine.run("trim-ffs", "Pok\u0113mon.gba")
    check(code == 0 and wine.get("Pok\u0113mon.gba") == trimmed_image(),
          "Pok\u0113mon.gba is trimmed in place: %d %r" % (code, err))
    check(wine.get("Pokemon.gba") == plain_image(), "Pokemon.gba is left as it was")


def test_japanese_and_chinese_names(wine):
    for source, target in (("\u30dd\u30b1\u30e2\u30f3.gba", "\u7d50\u679c.gba"),
                           ("\u5b9d\u53ef\u68a6.gba", "\u7ed3\u679c.gba")):
        wine.put(source, plain_image())
        code, out, err = wine.run("trim-ffs", source, "-o", target)
        check(code == 0 and out.startswith(source + ": ") and "FF's trimmed successfully!" in out,
              "%s to %s: %d %r %r" % (source, target, code, out, err))
        check(wine.exists(target) and wine.get(target) == trimmed_image(), "%s holds the result" % target)
        check(wine.get(source) == plain_image(), "%s is left as it was" % source)
        code, out, err = wine.run("multirom", source)
        check(code == 0 and wine.get(source)[0:4] == MULTIROM_ENTRY, "%s in place: %d %r" % (source, code, err))


def folder_of_length(wine, length):
    """A new folder whose Windows path is `length` bytes long, nested where a
    name would pass the file system's 255-byte limit; its Windows path."""
    base = wine.windows_path("")
    path = base.rstrip("\\")
    while len(path) < length:
        step = min(length - len(path) - 1, 200)
        path += "\\" + "d" * step
    os.makedirs(os.path.join(wine.files(), path[len(base):].replace("\\", "/")), exist_ok=True)
    return path


def test_long_folders(wine):
    wine.put("game.gba", plain_image())
    cases = [(248, LONGEST_WINDOW_PATH), (250, LONGEST_WINDOW_PATH), (MAX_PATH + 40, MAX_PATH + 80)]
    for folder_length, path_length in cases:
        folder = folder_of_length(wine, folder_length)
        output = folder + "\\" + "o" * (path_length - folder_length - len("\\.gba")) + ".gba"
        check(len(output) == path_length, "the output path is %d bytes" % len(output))
        code, out, err = wine.run("trim-ffs", "game.gba", "-o", output)
        check(code == 0, "an output of %d bytes in a folder of %d: %d %r" % (path_length, folder_length, code, err))
        posix_output = os.path.join(wine.files(), output[len(wine.windows_path("")):].replace("\\", "/"))
        check(os.path.exists(posix_output) and open(posix_output, "rb").read() == trimmed_image(),
              "the %d-byte output holds the result" % path_length)
        with open(posix_output, "wb") as file:
            file.write(plain_image())
        code, out, err = wine.run("multirom", output)
        check(code == 0 and open(posix_output, "rb").read()[0:4] == MULTIROM_ENTRY,
              "the %d-byte path changed in place: %d %r" % (path_length, code, err))


def test_read_only_output_is_refused(wine):
    # Wine shows a file without write permission as read-only.
    wine.put("game.gba", plain_image())
    wine.put("locked.gba", plain_image())
    locked = os.path.join(wine.files(), "locked.gba")
    os.chmod(locked, 0o444)
    check("R" in wine.attributes("locked.gba"), "the output is read-only to Windows programs")
    for arguments in (["trim-ffs", "locked.gba"], ["trim-ffs", "game.gba", "-o", "locked.gba"]):
        code, out, err = wine.run(*arguments)
        check(code == 4 and "Could not write the output file!" in err,
              "%r is refused with 4: %d %r" % (arguments, code, err))
        check(wine.get("locked.gba") == plain_image(), "%r leaves the read-only bytes" % arguments)
        check(stat.S_IMODE(os.stat(locked).st_mode) == 0o444, "%r leaves it read-only" % arguments)
    os.chmod(locked, 0o644)


def test_hidden_output_stays_hidden(wine):
    wine.put("game.gba", plain_image())
    wine.put("hidden.gba", b"old")
    wine.set_attributes("hidden.gba", "+h")
    check("H" in wine.attributes("hidden.gba"), "the output starts hidden")
    code, out, err = wine.run("trim-ffs", "game.gba", "-o", "hidden.gba")
    check(code == 0 and wine.get("hidden.gba") == trimmed_image(), "a hidden output is replaced: %d %r" % (code, err))
    check("H" in wine.attributes("hidden.gba"), "a replaced output stays hidden")
    wine.put("hidden.gba", plain_image())  # the same file, so still hidden
    code, out, err = wine.run("multirom", "hidden.gba")
    check(code == 0 and "H" in wine.attributes("hidden.gba"), "changed in place, it stays hidden: %d %r" % (code, err))


def set_immutable(folder, immutable):
    """Makes `folder` a place where not even root can create a file; false
    where the file system cannot."""
    return subprocess.run(["chattr", "+i" if immutable else "-i", folder], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def test_drive_relative_path(wine):
    # Z:game.gba names game.gba in the current folder of drive Z:, which is
    # the files folder; the temporary file belongs there, not in Z:\.
    wine.put("game.gba", plain_image())
    code, out, err = wine.run("trim-ffs", "Z:game.gba")
    check(code == 0 and wine.get("game.gba") == trimmed_image(), "Z:game.gba is trimmed in place: %d %r" % (code, err))
    wine.put("game.gba", plain_image())
    code, out, err = wine.run("multirom", "Z:game.gba", "-o", "Z:relative-out.gba")
    check(code == 0 and wine.get("relative-out.gba")[0:4] == MULTIROM_ENTRY, "Z:relative-out.gba: %d %r" % (code, err))
    # Drive Y: of the tests' own, with a root that takes no new file, as a
    # normal user's system drive on Windows; the program runs in Y:\games.
    root = os.path.join(wine.files(), "drive-y")
    games = os.path.join(root, "games")
    os.makedirs(games)
    with open(os.path.join(games, "game.gba"), "wb") as file:
        file.write(plain_image())
    drive = os.path.join(wine.environment["WINEPREFIX"], "dosdevices", "y:")
    os.symlink(root, drive)
    check(set_immutable(root, True), "the drive's root is locked (chattr +i)")
    try:
        code, out, err = wine.run("trim-ffs", "Y:game.gba", cwd=games)
    finally:
        set_immutable(root, False)
        os.remove(drive)
    with open(os.path.join(games, "game.gba"), "rb") as file:
        check(code == 0 and file.read() == trimmed_image(), "Y:game.gba beside a locked root: %d %r" % (code, err))


def test_lookalikes_refused_without_utf8(wine):
    # A copy whose manifest the system cannot find runs in code page 1252, as
    # on Windows before 10 1903: names reach it best-fit mapped.
    copy = os.path.join(wine.folder, "cartpatch-cli-without-manifest.exe")
    hide_manifest(wine.program, copy)
    if wine.exists(FULL_WIDTH_RESULT):
        os.remove(os.path.join(wine.files(), FULL_WIDTH_RESULT))
    wine.put("game.gba", plain_image())
    wine.put("Result.gba", b"unrelated")
    code, out, err = wine.run("multirom", "game.gba", "-o", FULL_WIDTH_RESULT, program=copy)
    check(code == 4 and "Could not write the output file!" in err, "a lookalike output is refused: %d %r" % (code, err))
    check(wine.get("Result.gba") == b"unrelated", "Result.gba stays as it was")
    check(not wine.exists(FULL_WIDTH_RESULT), "no full-width file is made")
    for name in ("Pok\u0113mon.gba", "\u30dd\u30b1\u30e2\u30f3.gba"):
        wine.put(name, plain_image())
        wine.put("Pokemon.gba", plain_image())
        code, out, err = wine.run("trim-ffs", name, program=copy)
        check(code == 1 and "Invalid input filename!" in err, "%s is not opened: %d %r" % (name, code, err))
        check(wine.get(name) == plain_image() and wine.get("Pokemon.gba") == plain_image(),
              "%s and Pokemon.gba stay as they were" % name)


def test_japanese_code_page_without_utf8(wine):
    # The copy without its manifest on a Japanese system: code page 932, where
    # kana and full-width letters are exact, and the second byte of "\u30bd"
    # (83 5C) is a backslash; an accented Latin letter is not.
    copy = os.path.join(wine.folder, "cartpatch-cli-without-manifest.exe")
    hide_manifest(wine.program, copy)
    wine.put("\u30bd.gba", plain_image())
    wine.put("game.gba", plain_image())
    code, out, err = wine.run("trim-ffs", "\u30bd.gba", program=copy, locale=JAPANESE_LOCALE)
    check(code == 0 and wine.get("\u30bd.gba") == trimmed_image(), "\u30bd.gba in code page 932: %d %r" % (code, err))
    code, out, err = wine.run("multirom", "game.gba", "-o", "\uff32\uff45\uff53\uff55\uff4c\uff54\uff12.gba",
                              program=copy, locale=JAPANESE_LOCALE)
    check(code == 0 and wine.exists("\uff32\uff45\uff53\uff55\uff4c\uff54\uff12.gba"),
          "a full-width name in code page 932: %d %r" % (code, err))
    wine.put("caf\u00e9.gba", plain_image())
    wine.put("cafe.gba", plain_image())
    code, out, err = wine.run("trim-ffs", "caf\u00e9.gba", program=copy, locale=JAPANESE_LOCALE)
    check(code == 1 and wine.get("cafe.gba") == plain_image() and wine.get("caf\u00e9.gba") == plain_image(),
          "caf\u00e9.gba is refused in code page 932: %d %r" % (code, err))


def test_patterns_are_expanded_by_the_program(wine):
    # Windows shells pass * and ? on; the program expands them itself, sorted
    # byte by byte within each argument, the folder as typed, and a pattern
    # without a match as is.
    folder = os.path.join(wine.files(), "patterns")
    os.makedirs(folder)
    for name in ("b.gba", "a.gba", "\u30dd.gba", "Z.gba", "notes.txt"):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(plain_image())
    code, out, err = wine.run("info", "--json", "patterns\\*.gba", "patterns\\n?tes.txt", "patterns/*.agb")
    check(code == 1 and err.startswith("cartpatch-cli: patterns/*.agb: ") and "Invalid input filename!" in err,
          "patterns: %d %r" % (code, err))
    try:
        names = [entry["file"] for entry in json.loads(out)["files"]]
    except ValueError:
        names = out
    check(names == ["patterns\\Z.gba", "patterns\\a.gba", "patterns\\b.gba", "patterns\\\u30dd.gba",
                    "patterns\\notes.txt", "patterns/*.agb"], "the matches, sorted: %r" % names)
    shutil.rmtree(folder)


def test_a_linked_output_stays_a_link(wine):
    # Wine shows a symbolic link as the file it names; as on Linux, the file
    # is replaced and the link stays.
    wine.put("game.gba", plain_image())
    wine.put("real.gba", b"old")
    link = os.path.join(wine.files(), "link.gba")
    os.symlink("real.gba", link)
    code, out, err = wine.run("trim-ffs", "game.gba", "-o", "link.gba")
    check(code == 0 and os.path.islink(link), "an output that is a link stays one: %d %r" % (code, err))
    check(wine.get("real.gba") == trimmed_image(), "the file the link names holds the result")
    os.remove(link)


def test_interrupt_removes_the_temporary_file(wine):
    # Wine turns SIGINT into the console's Ctrl+C event for the program.
    source = os.path.join(wine.files(), "large.gba")
    with open(source, "wb") as file:
        file.write(PLAIN_ENTRY)
        file.seek(INTERRUPTED_IMAGE_SIZE - SIZE)
        file.write(bytes([0xFF]) * SIZE)
    # --force: an image this large is no cartridge, but the write is what counts.
    process = subprocess.Popen(["wine", wine.program, "trim-ffs", "--force", "large.gba", "-o", "large-out.gba"],
                               cwd=wine.files(), env=wine.environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + COMMAND_TIME_LIMIT
    while not wine.leftover_temporaries() and process.poll() is None and time.monotonic() < deadline:
        time.sleep(POLL_INTERVAL)
    seen = wine.leftover_temporaries()
    process.send_signal(signal.SIGINT)
    process.wait(timeout=COMMAND_TIME_LIMIT)
    check(seen, "the temporary file was there when the interrupt came")
    check(not wine.exists("large-out.gba"), "the interrupted run wrote no output")
    check(not wine.leftover_temporaries(), "the interrupted run left no temporary file: %r" % wine.leftover_temporaries())
    os.remove(source)


def main():
    program, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    set_immutable(os.path.join(folder, "files", "drive-y"), False)  # after an interrupted run
    shutil.rmtree(os.path.join(folder, "files"), ignore_errors=True)
    os.makedirs(os.path.join(folder, "files"))
    wine = Wine(program, folder)
    try:
        wine.run("--version")  # sets up the prefix; its own chatter is not ours
        for test in (test_version, test_batch_in_place, test_output_option, test_remove_intro, test_info_json,
                     test_json_names_are_utf8, test_bad_usage, test_windows_file_handling,
                     test_lookalike_names_are_other_files, test_japanese_and_chinese_names, test_long_folders,
                     test_read_only_output_is_refused, test_hidden_output_stays_hidden, test_drive_relative_path,
                     test_lookalikes_refused_without_utf8, test_japanese_code_page_without_utf8,
                     test_patterns_are_expanded_by_the_program,
                     test_a_linked_output_stays_a_link,
                     test_interrupt_removes_the_temporary_file,
                     test_recursive_and_backup):
            print("---", test.__name__, flush=True)
            test(wine)
    finally:
        wine.stop()
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
