#!/usr/bin/env python3
"""The real cartpatch-cli's `info --json`, read by Python's JSON parser: the
document stays valid with failing files among the others, and each file's
fields hold what its header and tail say.

usage: cli_json_test.py CARTPATCH_CLI"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
COMMAND_TIME_LIMIT = 60  # seconds
SIZE = 0x400
DATA_END = 0x2F3
PLAIN_ENTRY = bytes([0x2E, 0x00, 0x00, 0xEA])
HEADER_TEXT = b"CARTPATCHTSTACPE01"  # title, game code, maker at 0xA0
TITLE_OFFSET = 0xA0
FIXED_VALUE_OFFSET = 0xB2
VERSION_OFFSET = 0xBC
COMPLEMENT_OFFSET = 0xBD


def complement(header):
    """The byte that makes 0xA0 to 0xBD sum to -0x19, computed as the
    cartridge header defines it."""
    return (-sum(header[TITLE_OFFSET:COMPLEMENT_OFFSET]) - 0x19) & 0xFF


def cartridge(complement_off_by=0):
    data = bytearray(b"\xff") * SIZE
    data[:DATA_END] = bytes(((at * 7 + 1) & 0xFF) or 1 for at in range(DATA_END))
    data[0:4] = PLAIN_ENTRY
    data[TITLE_OFFSET:TITLE_OFFSET + len(HEADER_TEXT)] = HEADER_TEXT
    data[FIXED_VALUE_OFFSET] = 0x96
    data[FIXED_VALUE_OFFSET + 1:VERSION_OFFSET] = bytes(VERSION_OFFSET - FIXED_VALUE_OFFSET - 1)
    data[VERSION_OFFSET] = 3
    data[COMPLEMENT_OFFSET] = (complement(data) + complement_off_by) & 0xFF
    return bytes(data)


class InfoJson(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="cartpatch-json-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def put(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as file:
            file.write(data)

    def info(self, *names):
        result = subprocess.run([PROGRAM, "info", "--json", *names], cwd=self.folder, capture_output=True,
                                timeout=COMMAND_TIME_LIMIT)
        return result.returncode, json.loads(result.stdout.decode("utf-8"))

    def test_a_document_with_every_file_in_order_failing_ones_included(self):
        self.put("game.gba", cartridge())
        self.put("bad complement.gba", cartridge(complement_off_by=1))
        self.put("notes.txt", b"Notes on the games in this folder.\n" * 8)
        self.put("tiny.bin", b"\x2e\x00\x00\xea")
        code, document = self.info("game.gba", "missing.gba", "bad complement.gba", "notes.txt", "tiny.bin")

        self.assertEqual(code, 1)
        self.assertEqual(document["schema"], 1)
        files = document["files"]
        self.assertEqual([entry["file"] for entry in files],
                         ["game.gba", "missing.gba", "bad complement.gba", "notes.txt", "tiny.bin"])
        game, missing, bad, notes, tiny = files

        expected_game = {
            "result": 0, "size": SIZE, "entry_word": "0xEA00002E", "entry_target": 0xC0, "has_intro": False,
            "tail_start": DATA_END, "multirom_fits": True, "multirom_offset": 0x2F4, "has_multirom_record": False,
            "is_cartridge": True, "title": "CARTPATCHTST", "game_code": "ACPE", "maker": "01", "version": 3,
        }
        self.assertEqual({key: game[key] for key in expected_game}, expected_game)
        right = complement(cartridge())
        self.assertEqual(game["header_complement"], {"value": right, "expected": right, "valid": True})
        self.assertEqual(bad["header_complement"], {"value": (right + 1) & 0xFF, "expected": right, "valid": False})

        self.assertEqual(missing, {"file": "missing.gba", "result": 1, "message": "Invalid input filename!",
                                   "reason": "No such file or directory"})
        self.assertFalse(notes["is_cartridge"])
        self.assertEqual(notes["result"], 0)
        self.assertEqual((tiny["is_cartridge"], tiny["title"], tiny["header_complement"]), (False, None, None))

    def test_every_file_readable_exits_zero(self):
        self.put("notes.txt", b"not a cartridge")
        code, document = self.info("notes.txt")
        self.assertEqual(code, 0)
        self.assertEqual(len(document["files"]), 1)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
