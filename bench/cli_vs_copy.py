#!/usr/bin/env python3
"""Times each cartpatch-cli command on a 32 MiB image whose last 16 MiB are
0xFF against the copy floor, one whole read and one whole write of the file
(dd bs=32M), and measures each one's peak memory.

usage: cli_vs_copy.py CARTPATCH_CLI WORK_FOLDER ROUNDS

cartpatch-cli writes a temporary file, fsyncs it, renames it over the output
and fsyncs the folder; plain dd does not fsync. So there are two floors, dd
and dd conv=fsync, and the ratio to each is shown.

The commands run in interleaved rounds (each command once per round, after
a few warm-up rounds) so that a busy machine slows them all alike; each
command writes its own output file. Times are medians over the rounds. Peak
memory is the largest "Maximum resident set size" that GNU time reports over
a few further runs of each command."""

import os
import random
import statistics
import subprocess
import sys
import time

MIB = 1 << 20
IMAGE_SIZE = 32 * MIB
ERASED_TAIL = 16 * MIB
PLAIN_ENTRY = bytes([0x2E, 0x00, 0x00, 0xEA])
FIXED_VALUE_OFFSET = 0xB2  # the header byte that marks a cartridge image
FIXED_VALUE = 0x96
INTRO_START = 15 * MIB  # an intro of 1 MiB just before the erased tail
TIME_TARGET = 1.10  # times the floor
MEMORY_TARGET_KIB = (IMAGE_SIZE + 4 * MIB) // 1024
WARMUP_ROUNDS = 3
MEMORY_SAMPLES = 3
GNU_TIME = "/usr/bin/time"
DD = "/bin/dd"


def entry_word_to(target):
    field = (target - 8) // 4
    return field.to_bytes(3, "little") + bytes([0xEA])


def make_images(folder):
    """plain.gba: 16 MiB of game data (no 0xFF byte), then 16 MiB of 0xFF.
    intro.gba: the same with its entry branch pointing at an intro at 15 MiB."""
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261212)
    data = bytearray(rng.randbytes(IMAGE_SIZE - ERASED_TAIL)).replace(b"\xff", b"\x00")
    data[0:4] = PLAIN_ENTRY
    data[FIXED_VALUE_OFFSET] = FIXED_VALUE
    tail = b"\xff" * ERASED_TAIL
    with open(os.path.join(folder, "plain.gba"), "wb") as file:
        file.write(bytes(data) + tail)
    data[0:4] = entry_word_to(INTRO_START)
    with open(os.path.join(folder, "intro.gba"), "wb") as file:
        file.write(bytes(data) + tail)


def dd(output, *extra):
    return [DD, "if=plain.gba", "of=" + output, "bs=32M", "iflag=fullblock", "status=none", *extra]


def commands(cli):
    """(name, argv, floor) in report order; floor is the name of the command
    whose time this one is compared with, or None for a floor itself."""
    return [
        ("dd", dd("dd.out"), None),
        ("dd conv=fsync", dd("dd-fsync.out", "conv=fsync"), None),
        ("dd to /dev/null", [DD, "if=plain.gba", "of=/dev/null", "bs=32M", "iflag=fullblock", "status=none"], None),
        ("trim-ffs", [cli, "trim-ffs", "plain.gba", "-o", "trim.out"], "dd conv=fsync"),
        ("multirom", [cli, "multirom", "plain.gba", "-o", "multirom.out"], "dd conv=fsync"),
        ("remove-intro", [cli, "remove-intro", "intro.gba", "-o", "intro.out"], "dd conv=fsync"),
        ("info", [cli, "info", "plain.gba"], "dd to /dev/null"),
    ]


def run_once(argv, quiet):
    """Wall time in seconds of one run. Data that an earlier run left unsynced
    (plain dd's) is flushed first, outside the timing, so that no run pays for
    another one's writes."""
    os.sync()
    started = time.perf_counter()
    child = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, quiet, 1)])
    _, status = os.waitpid(child, 0)
    elapsed = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench: %s failed" % " ".join(argv))
    return elapsed


def peak_memory_kib(argv):
    """The largest resident set of a few runs, measured by GNU time (its own
    small process starts the command, so nothing of ours is counted)."""
    peak = 0
    for _ in range(MEMORY_SAMPLES):
        completed = subprocess.run([GNU_TIME, "-f", "%M", *argv], check=True, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        peak = max(peak, int(completed.stderr.strip().splitlines()[-1]))
    return peak


def measure(folder, table, rounds):
    os.chdir(folder)
    quiet = os.open(os.devnull, os.O_WRONLY)
    times = {name: [] for name, _, _ in table}
    for round_number in range(WARMUP_ROUNDS + rounds):
        for name, argv, _ in table:
            elapsed = run_once(argv, quiet)
            if round_number >= WARMUP_ROUNDS:
                times[name].append(elapsed)
    peaks = {name: peak_memory_kib(argv) for name, argv, _ in table}
    return times, peaks


def report(table, times, peaks, rounds):
    median = {name: statistics.median(samples) for name, samples in times.items()}
    fastest = {name: min(samples) for name, samples in times.items()}
    print("32 MiB image, last 16 MiB 0xFF; %d interleaved rounds; times in ms" % rounds)
    print("%-16s %7s %15s %7s %9s %9s %9s" % ("command", "median", "quartiles", "min", "x dd", "x floor",
                                             "peak MiB"))
    for name, _, floor in table:
        quartiles = statistics.quantiles(times[name], n=4)
        versus_dd = "%9.2f" % (median[name] / median["dd"]) if floor == "dd conv=fsync" else "%9s" % ""
        versus_floor = "%9.2f" % (median[name] / median[floor]) if floor else "%9s" % ""
        print("%-16s %7.1f %7.1f..%-6.1f %7.1f %s %s %9.1f" % (name, median[name] * 1000, quartiles[0] * 1000,
                                                               quartiles[2] * 1000, fastest[name] * 1000, versus_dd,
                                                               versus_floor, peaks[name] / 1024))
    print("(x dd, x floor: ratios of medians; the floor is dd conv=fsync for the commands that write,")
    print(" dd to /dev/null for info)")
    print()
    print("targets: within %.2fx the floor; peak memory within %d MiB (the image + 4 MiB)"
          % (TIME_TARGET, MEMORY_TARGET_KIB // 1024))
    for name, _, floor in table:
        if floor != "dd conv=fsync":
            continue
        verdict = lambda ratio: ("met" if ratio <= TIME_TARGET else "missed") + " (%.2fx)" % ratio
        print("  %-13s time: against dd conv=fsync %s, against plain dd %s; memory %s (%.1f MiB)" % (
            name, verdict(median[name] / median[floor]), verdict(median[name] / median["dd"]),
            "met" if peaks[name] <= MEMORY_TARGET_KIB else "missed", peaks[name] / 1024))
    print("  (fastest runs: %s)" % ", ".join(
        "%s %.2fx" % (name, fastest[name] / fastest[floor]) for name, _, floor in table if floor == "dd conv=fsync"))


def main():
    cli, folder, rounds = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    make_images(folder)
    table = commands(cli)
    times, peaks = measure(folder, table, rounds)
    report(table, times, peaks, rounds)


if __name__ == "__main__":
    main()
