// The three things cartpatch does to a cartridge image. Each reads the input
// whole, changes bytes in memory and writes an image of the same size to the
// output, which may be the input itself.
#pragma once

#include <array>
#include <cstdint>

#include "image_transaction.h"
#include "rom_image.h"

// The answer of the find_ functions below for "no such place in this image".
constexpr std::int32_t NO_OFFSET = -1;

// What the window's button passes to remove_intro to blank the intro.
constexpr std::uint8_t INTRO_FILL_BYTE = ERASED_BYTE;

// A routine that zeroes the console's internal work RAM, 0x03000000 to
// 0x03007FFF, one word at a time, and then falls through to the word after it:
//   mov r0, #0x03000000 / mov r1, #0 / mov r2, #0x8000 / mov r3, #0
//   loop: str r1, [r0, r3] / add r3, r3, #4 / subs r2, r2, #4 / bne loop
constexpr std::int32_t IWRAM_CLEAR_STUB_SIZE = 32;
constexpr std::array<std::uint8_t, IWRAM_CLEAR_STUB_SIZE> IWRAM_CLEAR_STUB = {
    0x03, 0x04, 0xA0, 0xE3, 0x00, 0x10, 0xA0, 0xE3, 0x02, 0x29, 0xA0, 0xE3, 0x00, 0x30, 0xA0, 0xE3,
    0x03, 0x10, 0x80, 0xE7, 0x04, 0x30, 0x83, 0xE2, 0x04, 0x20, 0x52, 0xE2, 0xFB, 0xFF, 0xFF, 0x1A,
};
// The stub followed by a branch back to ROM_CODE_START.
constexpr std::int32_t MULTIROM_RECORD_SIZE = IWRAM_CLEAR_STUB_SIZE + ARM_WORD_SIZE;
constexpr std::int32_t MULTIROM_RETURN_BRANCH = IWRAM_CLEAR_STUB_SIZE;

// Points the entry branch back at ROM_CODE_START and fills everything from the
// intro's first byte to the end with `fill_byte`. IMAGE_REFUSED: no intro.
ImageResult remove_intro(const char* input_path, const char* output_path, std::uint8_t fill_byte);

// Turns the trailing 0xFF bytes (and the final byte with them) into 0x00.
// IMAGE_REFUSED: there are no trailing 0xFF bytes.
ImageResult trim_ffs(const char* input_path, const char* output_path);

// Places the work-RAM-clearing record in the trailing 0xFF bytes and makes the
// entry branch run it first. IMAGE_REFUSED: no room for the record, or room
// only beyond an ARM branch's reach (past 32 MiB).
ImageResult multirom_patch(const char* input_path, const char* output_path);

// The same three changes on an image in memory; the file functions above are
// these run inside the image transaction.
ImageResult remove_intro_from_image(RomImage& image, std::uint8_t fill_byte);
ImageResult trim_ffs_in_image(RomImage& image);
ImageResult multirom_patch_image(RomImage& image);

// Where remove_intro_from_image would start filling, or NO_OFFSET when it has
// no intro (its entry offset already points at ROM_CODE_START, or it is too
// short to hold an entry word).
std::int32_t find_intro_start(const RomImage& image);

// Where multirom_patch_image would put its record, or NO_OFFSET when there is
// no room.
std::int32_t find_multirom_record_room(const RomImage& image);
// The same from an image's size and its find_ff_tail, for a caller that has
// already scanned the tail.
std::int32_t multirom_record_room(std::int32_t image_size, std::int32_t tail_start);

// Whether a multi-ROM record, stub and return branch, stands at `offset`.
bool has_multirom_record_at(const RomImage& image, std::int32_t offset);
// Whether the entry branch runs a multi-ROM record: the image is patched.
bool is_multirom_patched(const RomImage& image);
// The same for the MULTIROM_RECORD_SIZE bytes at `record`, read from the
// image's `offset`: for a caller that reads only those bytes of a file.
bool is_multirom_record(const std::uint8_t* record, std::int32_t offset);
