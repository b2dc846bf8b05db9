// Small files the command-line tests share: one cartridge image of each kind
// a user meets, and the files that are not cartridges but sit beside them.
#pragma once

#include "rom_image.h"
#include "test_files.h"

constexpr std::size_t SMALL_IMAGE_SIZE = 0x400;
constexpr std::size_t SMALL_IMAGE_DATA_END = 0x2F3;

// A cartridge: entry word 2E 00 00 EA, a header with title "CARTPATCHTST",
// game code "ACPE", maker "01", version 1 and a valid complement byte, data
// to 0x2F3, 0xFF to the end.
Bytes plain_image();
// The plain image with its entry branch pointing at 0x104, an intro there.
Bytes intro_image();
// The plain image after the multi-ROM patch: record at 0x2F4.
Bytes patched_image();
// Data up to the very end: nothing to trim and no room for a record.
Bytes full_image();
// The plain image after trim-ffs.
Bytes trimmed_image();

// What sits beside games in a folder: a 64 KiB save file, all 0xFF as an
// erased one is, and a text file longer than a header.
Bytes save_file();
Bytes text_file();
