/*
 * Implements the three image edits and their checks on an in-memory RomImage, plus path-based
 * wrappers that run each edit through run_image_transaction. Intro removal restores the plain
 * entry branch and fills from the old branch target to the end. FF trimming zeroes the trailing
 * 0xFF run. The Multi-ROM patch writes IWRAM_CLEAR_STUB into word-aligned room in that run, points
 * the entry branch at it, and ends it with a branch back to ROM_CODE_START.
 */
#include "rom_operations.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t TRIMMED_BYTE = 0x00;

// Compares only the three offset bytes and skips byte 3, so any entry whose field is 0x2E counts
// as plain.
bool has_plain_entry_offset(const RomImage& image)
{
    return std::equal(PLAIN_ENTRY_WORD.begin(), PLAIN_ENTRY_WORD.begin() + BRANCH_OPCODE_BYTE, image.bytes.begin());
}

// Rounds up to a multiple of 4; wide, so that an offset near the 2 GiB limit
// cannot overflow.
std::int64_t align_to_word(std::int32_t offset)
{
    // Adds 3, then clears the low two bits: 0x1001 becomes 0x1004, 0x1004 stays, and NO_TAIL's -1
    // becomes 0.
    return (std::int64_t{offset} + (ARM_WORD_SIZE - 1)) & ~std::int64_t{ARM_WORD_SIZE - 1};
}

}  // namespace

std::int32_t find_intro_start(const RomImage& image)
{
    // Refused when the image is shorter than the entry word or when the entry already branches to
    // ROM_CODE_START.
    if (rom_size(image) < ENTRY_WORD_SIZE || has_plain_entry_offset(image)) {
        return NO_OFFSET;
    }
    return entry_branch_target(image);
}

ImageResult remove_intro_from_image(RomImage& image, std::uint8_t fill_byte)
{
    const std::int32_t intro_start = find_intro_start(image);
    if (intro_start == NO_OFFSET) {
        return IMAGE_REFUSED;
    }
    std::copy(PLAIN_ENTRY_WORD.begin(), PLAIN_ENTRY_WORD.end(), image.bytes.begin() + ENTRY_WORD_OFFSET);
    // A target past the end, such as a backward branch read as unsigned, still gets the plain
    // entry word, but nothing is filled.
    if (intro_start < rom_size(image)) {
        std::fill(image.bytes.begin() + intro_start, image.bytes.end(), fill_byte);
    }
    return IMAGE_DONE;
}

ImageResult trim_ffs_in_image(RomImage& image)
{
    const std::int32_t size = rom_size(image);
    if (size == 0) {
        return IMAGE_REFUSED;
    }
    const std::int32_t tail_start = find_ff_tail(image);
    // A tail at size - 1 means no 0xFF run before the final byte, so the final byte alone decides.
    // A longer run zeroes the final byte whatever it holds.
    if (tail_start == size - 1 && image.bytes.back() != ERASED_BYTE) {
        return IMAGE_REFUSED;
    }
    std::fill(image.bytes.begin() + tail_start, image.bytes.end(), TRIMMED_BYTE);
    return IMAGE_DONE;
}

std::int32_t find_multirom_record_room(const RomImage& image)
{
    return multirom_record_room(rom_size(image), find_ff_tail(image));
}

std::int32_t multirom_record_room(std::int32_t image_size, std::int32_t tail_start)
{
    // The empty image's NO_TAIL aligns to 0 and is then refused for room.
    const std::int64_t record = align_to_word(tail_start);
    // The record ends before the final byte, which is never written; and it
    // must not cover the entry word that is to branch to it.
    const bool fits = record <= image_size - (MULTIROM_RECORD_SIZE + 1);
    // Past 32 MiB both branches, into the record and back out, could wrap.
    const bool reachable = branch_reaches(ENTRY_WORD_OFFSET, record) &&
                           branch_reaches(record + MULTIROM_RETURN_BRANCH, ROM_CODE_START);
    // For example, a tail starting at 0x80001 puts the record at 0x80004, provided at least
    // MULTIROM_RECORD_SIZE + 1 bytes remain from there.
    if (!fits || !reachable || record < ENTRY_WORD_SIZE) {
        return NO_OFFSET;
    }
    return static_cast<std::int32_t>(record);
}

ImageResult multirom_patch_image(RomImage& image)
{
    const std::int32_t record = find_multirom_record_room(image);
    if (record == NO_OFFSET) {
        return IMAGE_REFUSED;
    }
    std::copy(IWRAM_CLEAR_STUB.begin(), IWRAM_CLEAR_STUB.end(), image.bytes.begin() + record);
    write_branch_offset(image, ENTRY_WORD_OFFSET, record);
    const std::int32_t return_branch = record + MULTIROM_RETURN_BRANCH;
    write_branch_offset(image, return_branch, ROM_CODE_START);
    // write_branch_offset fills only the offset bytes, so the opcode byte is set here to make the
    // return word an unconditional branch.
    image.bytes[static_cast<std::size_t>(return_branch + BRANCH_OPCODE_BYTE)] = ARM_BRANCH_ALWAYS;
    return IMAGE_DONE;
}

bool has_multirom_record_at(const RomImage& image, std::int32_t offset)
{
    // Bounds come first, because entry_branch_target can point far past the image, and a record
    // must lie wholly inside it.
    if (offset < 0 || offset > rom_size(image) - MULTIROM_RECORD_SIZE) {
        return false;
    }
    return is_multirom_record(image.bytes.data() + offset, offset);
}

bool is_multirom_patched(const RomImage& image)
{
    return rom_size(image) >= ENTRY_WORD_SIZE && has_multirom_record_at(image, entry_branch_target(image));
}

bool is_multirom_record(const std::uint8_t* record, std::int32_t offset)
{
    const std::int32_t return_branch = offset + MULTIROM_RETURN_BRANCH;
    // The expected return branch depends on where the record sits, so it is rebuilt for this
    // offset before the comparison.
    const BranchOffsetField back_to_game = encode_branch_offset(return_branch, ROM_CODE_START);
    return std::memcmp(record, IWRAM_CLEAR_STUB.data(), IWRAM_CLEAR_STUB.size()) == 0 &&
           std::memcmp(record + MULTIROM_RETURN_BRANCH, back_to_game.data(), back_to_game.size()) == 0 &&
           record[MULTIROM_RETURN_BRANCH + BRANCH_OPCODE_BYTE] == ARM_BRANCH_ALWAYS;
}

ImageResult remove_intro(const char* input_path, const char* output_path, std::uint8_t fill_byte)
{
    return run_image_transaction(input_path, output_path,
                                 [fill_byte](RomImage& image) { return remove_intro_from_image(image, fill_byte); });
}

ImageResult trim_ffs(const char* input_path, const char* output_path)
{
    return run_image_transaction(input_path, output_path, trim_ffs_in_image);
}

ImageResult multirom_patch(const char* input_path, const char* output_path)
{
    return run_image_transaction(input_path, output_path, multirom_patch_image);
}
