#!/usr/bin/env python3
"""Packs the installed release files into the two archives and SHA256SUMS,
the same bytes from the same files on every run: members in a fixed order,
with one fixed time, owner and mode each, and no time or name in the gzip
header.

usage: pack_release.py VERSION SOURCE_DATE_EPOCH WINDOWS_PREFIX LINUX_PREFIX DIST"""

import gzip
import hashlib
import io
import os
import sys
import tarfile
import time
import zipfile

DOC_FOLDER = os.path.join("share", "doc", "cartpatch")
PROGRAM_MODE = 0o755
TEXT_MODE = 0o644
ZIP_EARLIEST = 315532800  # 1980-01-01, the first time a zip entry can hold
ZIP_MADE_ON_UNIX = 3  # so that unzip on Unix applies the modes below
COMPRESSION_LEVEL = 9


def read(path):
    with open(path, "rb") as file:
        return file.read()


def with_crlf(text):
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def write_zip(path, members, epoch):
    """members: (name, bytes, mode), stored in the order given."""
    date_time = time.gmtime(max(epoch, ZIP_EARLIEST))[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, mode in members:
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = ZIP_MADE_ON_UNIX
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=COMPRESSION_LEVEL)


def write_tar_gz(path, members, epoch):
    """members: (name, bytes, mode); the folder of the first comes first."""
    folder = members[0][0].split("/")[0]
    tar_bytes = io.BytesIO()
    with tarfile.open(fileobj=tar_bytes, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        entries = [(folder + "/", None, PROGRAM_MODE)] + list(members)
        for name, data, mode in entries:
            info = tarfile.TarInfo(name.rstrip("/"))
            info.type = tarfile.DIRTYPE if data is None else tarfile.REGTYPE
            info.size = 0 if data is None else len(data)
            info.mode = mode
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            archive.addfile(info, None if data is None else io.BytesIO(data))
    with open(path, "wb") as file:
        with gzip.GzipFile(filename="", mode="wb", fileobj=file, mtime=0, compresslevel=COMPRESSION_LEVEL) as packed:
            packed.write(tar_bytes.getvalue())


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    version, epoch, windows, linux, dist = sys.argv[1], int(sys.argv[2]), *sys.argv[3:]
    os.makedirs(dist, exist_ok=True)

    windows_docs = os.path.join(windows, DOC_FOLDER)
    zip_name = f"cartpatch-{version}-win32.zip"
    write_zip(os.path.join(dist, zip_name), sorted([
        ("cartpatch.exe", read(os.path.join(windows, "bin", "cartpatch.exe")), PROGRAM_MODE),
        ("cartpatch-cli.exe", read(os.path.join(windows, "bin", "cartpatch-cli.exe")), PROGRAM_MODE),
        ("README.txt", with_crlf(read(os.path.join(windows_docs, "README.txt"))), TEXT_MODE),
        ("LICENSE.txt", with_crlf(read(os.path.join(windows_docs, "LICENSE"))), TEXT_MODE),
    ]), epoch)

    linux_docs = os.path.join(linux, DOC_FOLDER)
    folder = f"cartpatch-cli-{version}-linux-x86_64"
    tar_name = folder + ".tar.gz"
    write_tar_gz(os.path.join(dist, tar_name), sorted([
        (folder + "/cartpatch-cli", read(os.path.join(linux, "bin", "cartpatch-cli")), PROGRAM_MODE),
        (folder + "/README", read(os.path.join(linux_docs, "README.txt")), TEXT_MODE),
        (folder + "/LICENSE", read(os.path.join(linux_docs, "LICENSE")), TEXT_MODE),
    ]), epoch)

    with open(os.path.join(dist, "SHA256SUMS"), "w", newline="\n") as sums:
        for name in (zip_name, tar_name):
            sums.write(f"{hashlib.sha256(read(os.path.join(dist, name))).hexdigest()}  {name}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
