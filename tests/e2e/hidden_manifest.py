"""Copies a Windows program with its application manifest hidden: the copy's
resource of type 24 gets another type number, so the system no longer finds
it and runs the copy as an older Windows would run it, in the ANSI code page."""

import struct

MANIFEST_TYPE = 24
# Above every standard type, so the directory stays sorted by number.
HIDDEN_TYPE = 0x7FFF
RESOURCE_DIRECTORY_INDEX = 2
DIRECTORY_HEADER_SIZE = 16
DIRECTORY_ENTRY_SIZE = 8
SECTION_HEADER_SIZE = 40


def resource_directory_offset(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    section_count = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    is_pe32_plus = struct.unpack_from("<H", image, optional)[0] == 0x20B
    directories = optional + (112 if is_pe32_plus else 96)
    rva = struct.unpack_from("<I", image, directories + 8 * RESOURCE_DIRECTORY_INDEX)[0]
    sections = optional + optional_size
    for index in range(section_count):
        header = sections + index * SECTION_HEADER_SIZE
        size, address, _raw_size, raw_offset = struct.unpack_from("<IIII", image, header + 8)
        if address <= rva < address + size:
            return raw_offset + rva - address
    raise ValueError("no section holds the resource directory")


def hide_manifest(source, target):
    image = bytearray(open(source, "rb").read())
    root = resource_directory_offset(image)
    named, numbered = struct.unpack_from("<HH", image, root + 12)
    for index in range(named, named + numbered):
        entry = root + DIRECTORY_HEADER_SIZE + index * DIRECTORY_ENTRY_SIZE
        if struct.unpack_from("<I", image, entry)[0] == MANIFEST_TYPE:
            struct.pack_into("<I", image, entry, HIDDEN_TYPE)
            with open(target, "wb") as copy:
                copy.write(image)
            return
    raise ValueError(f"{source} has no manifest to hide")
