#!/usr/bin/env python3
"""The real cartpatch-cli at the edges a batch meets: odd inputs that must not
block, two runs on one file at once, a file size limit, and interruptions
while a large image is being written. After every case the folder holds no
temporary file, and the image holds either its old bytes or a whole result.

usage: cli_edges_test.py CARTPATCH_CLI"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = None
COMMAND_TIME_LIMIT = 60  # seconds; a blocked open would hit this
CARTRIDGE_MARK_OFFSET = 0xB2  # the header's fixed 0x96
CARTRIDGE_MARK = 0x96
PLAIN_ENTRY = bytes([0x2E, 0x00, 0x00, 0xEA])
MIB = 1 << 20
LARGE_IMAGE_SIZE = 32 * MIB
TEMPORARY_PREFIX = ".cartpatch-"
POLL_SECONDS = 0.0005


def cartridge(size, data_end):
    """A plain cartridge: entry branch to 0xC0, data, then 0xFF to the end."""
    data = bytearray(b"\xff") * size
    pattern = bytes(((at * 7 + 1) & 0xFF) or 1 for at in range(251))
    data[:data_end] = (pattern * (data_end // len(pattern) + 1))[:data_end]
    data[0:4] = PLAIN_ENTRY
    data[CARTRIDGE_MARK_OFFSET] = CARTRIDGE_MARK
    return bytes(data)


def run(*arguments, **options):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, timeout=COMMAND_TIME_LIMIT, **options)


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="cartpatch-edges-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def put(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

    def assert_no_temporary_file(self):
        leftovers = [name for name in os.listdir(self.folder) if name.startswith(TEMPORARY_PREFIX)]
        self.assertEqual(leftovers, [])


class OddInputs(Folder):
    def test_what_is_not_a_regular_file_fails_at_once_and_the_batch_goes_on(self):
        game = cartridge(0x400, 0x2F3)
        os.mkfifo(self.path("fifo.gba"))
        os.mkfifo(self.path("fed.gba"))
        # A writer that keeps the second FIFO open, as a stuck program might.
        reader = os.open(self.path("fed.gba"), os.O_RDONLY | os.O_NONBLOCK)
        writer = os.open(self.path("fed.gba"), os.O_WRONLY)
        self.addCleanup(os.close, reader)
        self.addCleanup(os.close, writer)
        os.mkdir(self.path("folder.gba"))
        for odd in ("fifo.gba", "fed.gba", "/dev/zero", "/dev/null", "folder.gba"):
            with self.subTest(odd=odd):
                self.put("game.gba", game)
                result = run("trim-ffs", self.path(odd), self.path("game.gba"))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"Invalid input filename!", result.stderr)
                self.assertTrue(self.read("game.gba") != game, "the file after it was not trimmed")
                self.assert_no_temporary_file()


class TwoRunsAtOnce(Folder):
    ROUNDS = 12

    def results_of(self, game, first, second):
        """The file after `first` and then `second`, run one after the other."""
        path = self.put("expected.gba", game)
        run(first, path)
        run(second, path)
        return self.read("expected.gba")

    def test_the_file_ends_as_one_run_applied_to_the_others_result(self):
        # Large enough that the two runs overlap, small enough to be quick.
        game = cartridge(8 * MIB, 5 * MIB)
        either_order = {
            self.results_of(game, "multirom", "trim-ffs"),
            self.results_of(game, "trim-ffs", "multirom"),  # refused: the trim took the room
        }
        path = self.path("game.gba")
        for round_number in range(self.ROUNDS):
            with self.subTest(round=round_number):
                self.put("game.gba", game)
                runs = [subprocess.Popen([PROGRAM, command, path], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL) for command in ("multirom", "trim-ffs")]
                for process in runs:
                    process.wait(timeout=COMMAND_TIME_LIMIT)
                self.assertTrue(self.read("game.gba") in either_order, "an edit was lost")
                self.assert_no_temporary_file()


class Interruptions(Folder):
    ROUNDS_PER_SIGNAL = 10

    def test_a_file_size_limit_is_a_write_failure_with_a_message(self):
        game = cartridge(LARGE_IMAGE_SIZE // 4, MIB)
        path = self.put("game.gba", game)
        limit_blocks = 16  # of 512 bytes in sh's ulimit -f
        result = subprocess.run(["sh", "-c", f'ulimit -f {limit_blocks}; exec "$0" trim-ffs "$1"', PROGRAM, path],
                                capture_output=True, timeout=COMMAND_TIME_LIMIT)
        self.assertEqual(result.returncode, 4, result.stderr)
        self.assertIn(b"Could not write the output file!", result.stderr)
        self.assertTrue(self.read("game.gba") == game, "the original is intact")
        self.assert_no_temporary_file()

    def interrupt_while_writing(self, signal_number, game):
        """Starts a trim and sends the signal once its temporary file exists.
        True when the signal came in time, while the image was being written."""
        path = self.path("game.gba")
        process = subprocess.Popen([PROGRAM, "trim-ffs", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sent = False
        deadline = time.monotonic() + COMMAND_TIME_LIMIT
        while process.poll() is None and time.monotonic() < deadline:
            if any(name.startswith(TEMPORARY_PREFIX) for name in os.listdir(self.folder)):
                process.send_signal(signal_number)
                sent = True
                break
            time.sleep(POLL_SECONDS)
        returncode = process.wait(timeout=COMMAND_TIME_LIMIT)
        if sent:
            self.assertIn(returncode, (-signal_number, 0), "dies of the signal, unless it had just finished")
        return sent and returncode == -signal_number

    def test_an_interruption_while_writing_leaves_no_temporary_file(self):
        game = cartridge(LARGE_IMAGE_SIZE, 16 * MIB)
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            interrupted = 0
            for _ in range(self.ROUNDS_PER_SIGNAL):
                self.put("game.gba", game)
                interrupted += self.interrupt_while_writing(signal_number, game)
                self.assertTrue(self.read("game.gba") == game, "the original is intact")
                self.assert_no_temporary_file()
            self.assertGreater(interrupted, 0, f"signal {signal_number} never arrived during a write")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
