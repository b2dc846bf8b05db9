#!/usr/bin/env python3
"""Times cartpatch-cli on a batch of images of mixed sizes against copying
the same files: `multirom -q -d OUT` over every image, and `cp` of the same
files into a folder followed by `sync`. Reports milliseconds per image, MiB/s
of input and the peak memory of each.

usage: batch_vs_copy.py CARTPATCH_CLI WORK_FOLDER IMAGES ROUNDS

cartpatch-cli flushes each result to disk before it goes on to the next
file; cp does not, so the copy is followed by one sync of everything, outside
of which nothing is timed. The two run in interleaved rounds, each into a
fresh, empty folder, with the inputs in the page cache for both."""

import os
import random
import shutil
import statistics
import subprocess
import sys
import time

MIB = 1 << 20
SIZES_MIB = (4, 8, 12, 16, 20, 24, 28, 32)  # mixed, as a folder of games is
PLAIN_ENTRY = bytes([0x2E, 0x00, 0x00, 0xEA])
FIXED_VALUE_OFFSET = 0xB2  # the header byte that marks a cartridge image
FIXED_VALUE = 0x96
MEMORY_ALLOWANCE = 4 * MIB  # over the largest image
GNU_TIME = "/usr/bin/time"


def make_images(folder, count):
    """`count` images, each game data (no 0xFF) for its first half and 0xFF
    after, of sizes drawn from SIZES_MIB. Returns their paths, sorted."""
    images = os.path.join(folder, "images")
    shutil.rmtree(images, ignore_errors=True)
    os.makedirs(images)
    rng = random.Random(20261212)
    data = bytearray(rng.randbytes(max(SIZES_MIB) * MIB // 2)).replace(b"\xff", b"\x00")
    data[0:4] = PLAIN_ENTRY
    data[FIXED_VALUE_OFFSET] = FIXED_VALUE
    paths = []
    for number in range(count):
        size = rng.choice(SIZES_MIB) * MIB
        path = os.path.join(images, "game %03d.gba" % number)
        with open(path, "wb") as file:
            file.write(data[:size // 2])
            file.write(b"\xff" * (size - size // 2))
        paths.append(path)
    return paths


def timed(argv, output_folder):
    """Wall time and peak memory (KiB) of one run into a fresh folder."""
    shutil.rmtree(output_folder, ignore_errors=True)
    os.makedirs(output_folder)
    os.sync()
    started = time.perf_counter()
    completed = subprocess.run([GNU_TIME, "-f", "%M", *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    elapsed = time.perf_counter() - started
    if completed.returncode != 0:
        sys.exit("bench: %s failed: %s" % (argv[:3], completed.stderr[-500:]))
    return elapsed, int(completed.stderr.strip().splitlines()[-1])


def main():
    cli, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count, rounds = int(sys.argv[3]), int(sys.argv[4])
    paths = make_images(folder, count)
    total_mib = sum(os.path.getsize(path) for path in paths) / MIB
    largest = max(os.path.getsize(path) for path in paths)
    patched, copied = os.path.join(folder, "patched"), os.path.join(folder, "copied")
    runs = {
        "cartpatch-cli multirom -d": ([cli, "multirom", "-q", "-d", patched, *paths], patched),
        "cp + sync": (["sh", "-c", 'cp "$@" "$0" && sync', copied, *paths], copied),
    }
    times = {name: [] for name in runs}
    peaks = {name: 0 for name in runs}
    for _ in range(rounds):
        for name, (argv, output) in runs.items():
            elapsed, peak = timed(argv, output)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
    for output in (patched, copied):
        shutil.rmtree(output, ignore_errors=True)

    print("%d images, %d to %d MiB, %.0f MiB in all; %d interleaved rounds, medians"
          % (count, min(SIZES_MIB), max(SIZES_MIB), total_mib, rounds))
    print("%-28s %9s %11s %9s %10s" % ("run", "total s", "ms / image", "MiB/s", "peak MiB"))
    for name in runs:
        median = statistics.median(times[name])
        print("%-28s %9.2f %11.1f %9.0f %10.1f" % (name, median, median * 1000 / count, total_mib / median,
                                                   peaks[name] / 1024))
    ratio = statistics.median(times["cartpatch-cli multirom -d"]) / statistics.median(times["cp + sync"])
    limit_kib = (largest + MEMORY_ALLOWANCE) // 1024
    print("cartpatch-cli takes %.2fx the time of cp + sync; peak memory %s the largest image + 4 MiB (%d MiB)"
          % (ratio, "within" if peaks["cartpatch-cli multirom -d"] <= limit_kib else "OVER", limit_kib // 1024))


if __name__ == "__main__":
    main()
