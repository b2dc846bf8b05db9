#!/usr/bin/env python3
"""Reads the version record (VERSIONINFO) of a Windows program straight from
its PE file and checks it against the project's version.

usage: pe_version.py VERSION PROGRAM.exe...
Exits 1 and names every difference when a program's record is missing or
does not carry VERSION."""

import os
import struct
import sys

PE_OFFSET_AT = 0x3C
PE_SIGNATURE = b"PE\0\0"
OPTIONAL_HEADER_AT = 24  # after the signature and the file header
PE32_MAGIC = 0x10B
PE32_DATA_DIRECTORIES_AT = 96  # in the optional header of a 32-bit program
RESOURCE_DIRECTORY = 2
SECTION_HEADER_SIZE = 40
RESOURCE_TYPE_VERSION = 16
NAME_IS_STRING = 0x80000000
ENTRY_IS_DIRECTORY = 0x80000000
FIXED_INFO_SIGNATURE = 0xFEEF04BD
TEXT_VALUE = 1
PRODUCT_NAME = "cartpatch"


class NotAProgram(Exception):
    pass


def sections_and_resources(data):
    """The section table as (rva, size, file offset) and the resource directory's rva."""
    pe = struct.unpack_from("<I", data, PE_OFFSET_AT)[0]
    if data[pe:pe + 4] != PE_SIGNATURE:
        raise NotAProgram("no PE signature")
    section_count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + OPTIONAL_HEADER_AT
    if struct.unpack_from("<H", data, optional)[0] != PE32_MAGIC:
        raise NotAProgram("not a 32-bit program")
    resource_rva = struct.unpack_from("<I", data, optional + PE32_DATA_DIRECTORIES_AT + 8 * RESOURCE_DIRECTORY)[0]
    sections = []
    for index in range(section_count):
        at = optional + optional_size + index * SECTION_HEADER_SIZE
        virtual_size, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
        sections.append((rva, max(virtual_size, raw_size), raw_at))
    return sections, resource_rva


def file_offset(sections, rva):
    for start, size, raw_at in sections:
        if start <= rva < start + size:
            return raw_at + rva - start
    raise NotAProgram(f"address {rva:#x} is in no section")


def directory_entries(data, at):
    named, numbered = struct.unpack_from("<HH", data, at + 12)
    for index in range(named + numbered):
        yield struct.unpack_from("<II", data, at + 16 + 8 * index)


def version_resource(data):
    """The bytes of the first version resource, or None."""
    sections, resource_rva = sections_and_resources(data)
    if resource_rva == 0:
        return None
    root = file_offset(sections, resource_rva)
    for name, target in directory_entries(data, root):
        if name & NAME_IS_STRING or name != RESOURCE_TYPE_VERSION:
            continue
        # Down the first name and the first language to the data entry.
        while target & ENTRY_IS_DIRECTORY:
            target = next(directory_entries(data, root + (target & ~ENTRY_IS_DIRECTORY)))[1]
        data_rva, size = struct.unpack_from("<II", data, root + target)
        start = file_offset(sections, data_rva)
        return data[start:start + size]
    return None


def align4(at):
    return (at + 3) & ~3


def parse_block(data, at):
    """One block of the record: (key, value bytes, kind, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value_end = value_at + (2 * value_length if kind == TEXT_VALUE else value_length)
    children = []
    child = align4(value_end)
    while child < at + length:
        block = parse_block(data, child)
        children.append(block)
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, data[value_at:value_end], kind, children


def read_version(path):
    """(file version, product version, {string name: text}) of the program."""
    with open(path, "rb") as file:
        resource = version_resource(file.read())
    if resource is None:
        raise NotAProgram("no version resource")
    key, fixed, _, children = parse_block(resource, 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != FIXED_INFO_SIGNATURE:
        raise NotAProgram("the version resource has no fixed part")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for key, _, _, tables in children:
        if key != "StringFileInfo":
            continue
        for _, _, _, entries in tables:
            for name, value, _, _ in entries:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    return split(file_ms, file_ls), split(product_ms, product_ls), strings


def differences(path, version):
    """What in the program's record does not match VERSION."""
    numbers = tuple(int(part) for part in version.split("."))
    expected_numbers = (numbers + (0, 0, 0, 0))[:4]
    try:
        file_version, product_version, strings = read_version(path)
    except (NotAProgram, struct.error, UnicodeDecodeError) as error:
        return [f"{path}: {error}"]
    program = os.path.splitext(os.path.basename(path))[0]
    expected = [
        ("fixed file version", file_version, expected_numbers),
        ("fixed product version", product_version, expected_numbers),
        ("FileVersion", strings.get("FileVersion"), version),
        ("ProductVersion", strings.get("ProductVersion"), version),
        ("ProductName", strings.get("ProductName"), PRODUCT_NAME),
        ("OriginalFilename", strings.get("OriginalFilename"), program + ".exe"),
    ]
    found = [f"{path}: {what} is {actual!r}, not {wanted!r}" for what, actual, wanted in expected if actual != wanted]
    if not strings.get("FileDescription", "").startswith(program + ": "):
        found.append(f"{path}: FileDescription {strings.get('FileDescription')!r} does not name {program}")
    return found


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    version, programs = sys.argv[1], sys.argv[2:]
    problems = [problem for program in programs for problem in differences(program, version)]
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print(f"version {version} in {', '.join(programs)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
