"""What each image operation must leave in a file, worked out from the
cartridge rules alone, independently of the program under test, plus the
sample images the end-to-end tests feed it.

Each function returns the changed bytes, or None when the operation must
refuse the image (and so write nothing)."""

ROM_CODE_START = 0xC0
PLAIN_ENTRY_WORD = bytes([0x2E, 0x00, 0x00, 0xEA])
ARM_BRANCH_ALWAYS = 0xEA
ERASED = 0xFF
IWRAM_CLEAR_STUB = bytes.fromhex(
    "0304A0E3" "0010A0E3" "0229A0E3" "0030A0E3" "031080E7" "043083E2" "042052E2" "FBFFFF1A")
MULTIROM_RECORD_SIZE = len(IWRAM_CLEAR_STUB) + 4


def branch_offset_field(source, target):
    """The 24-bit offset field, low byte first, of a branch at `source` to `target`."""
    words = int((target - (source + 8)) / 4)  # truncates toward zero
    return (words % (1 << 24)).to_bytes(3, "little")


def entry_branch_target(image):
    return int.from_bytes(image[0:3], "little") * 4 + 8


def ff_tail_start(image):
    """Where the run of 0xFF bytes ending at the byte before the last begins."""
    start = len(image) - 1
    while start - 1 >= 0 and image[start - 1] == ERASED:
        start -= 1
    return start


def remove_intro(image):
    if image[0:3] == PLAIN_ENTRY_WORD[0:3]:
        return None
    intro_start = entry_branch_target(image)
    result = bytearray(image)
    result[0:4] = PLAIN_ENTRY_WORD
    if intro_start < len(result):
        result[intro_start:] = bytes([ERASED]) * (len(result) - intro_start)
    return bytes(result)


def trim_ffs(image):
    if not image:
        return None
    start = ff_tail_start(image)
    if start == len(image) - 1 and image[-1] != ERASED:
        return None
    return bytes(image[:start]) + bytes(len(image) - start)


def multirom_patch(image):
    record = (ff_tail_start(image) + 3) & ~3
    # The record must end before the final byte and must not cover the entry
    # word that branches to it.
    if record > len(image) - (MULTIROM_RECORD_SIZE + 1) or record < len(PLAIN_ENTRY_WORD):
        return None
    result = bytearray(image)
    result[record:record + len(IWRAM_CLEAR_STUB)] = IWRAM_CLEAR_STUB
    result[0:3] = branch_offset_field(0, record)
    return_branch = record + len(IWRAM_CLEAR_STUB)
    result[return_branch:return_branch + 3] = branch_offset_field(return_branch, ROM_CODE_START)
    result[return_branch + 3] = ARM_BRANCH_ALWAYS
    return bytes(result)


def game_bytes(length, seed):
    """Deterministic game data that holds no 0xFF byte."""
    return bytes((seed + index * 7) % 0xFF for index in range(length))


def image_with_intro():
    """0x400 bytes whose entry word 3F 00 00 EA points at an intro at 0x104."""
    return bytes([0x3F, 0x00, 0x00, 0xEA]) + game_bytes(0x400 - 4, seed=3)


def plain_image_with_ff_tail():
    """A game without intro, followed by erased flash from 0x2F3 on: the
    multi-ROM record fits at 0x2F4, and trimming has a tail to zero."""
    return PLAIN_ENTRY_WORD + game_bytes(0x2F3 - 4, seed=5) + bytes([ERASED]) * (0x400 - 0x2F3)


def plain_image_without_tail():
    """No intro, no trailing 0xFF bytes: every operation refuses it."""
    return PLAIN_ENTRY_WORD + game_bytes(0x200 - 4, seed=9)
