// Small cartridge images the command-line tests share: one of each kind a user
// meets, and the facts `info` should report for each.
#pragma once

#include "rom_image.h"
#include "test_files.h"

constexpr std::size_t SMALL_IMAGE_SIZE = 0x400;
constexpr std::size_t SMALL_IMAGE_DATA_END = 0x2F3;

// Entry word 2E 00 00 EA, data to 0x2F3, 0xFF to the end.
Bytes plain_image();
// The plain image with its entry branch pointing at 0x104, an intro there.
Bytes intro_image();
// The plain image after the multi-ROM patch: record at 0x2F4.
Bytes patched_image();
// Data up to the very end: nothing to trim and no room for a record.
Bytes full_image();
