// What a user needs to know about an image before choosing a command, taken
// from the same core functions the commands themselves use.
#pragma once

#include <cstdint>

#include "cartridge_header.h"
#include "image_transaction.h"
#include "rom_operations.h"

struct ImageFacts {
    std::int32_t size = 0;
    bool has_entry_word = false;  // false for an image shorter than 4 bytes
    std::uint32_t entry_word = 0;  // bytes 0 to 3 read little-endian
    std::int32_t entry_target = NO_OFFSET;
    std::int32_t intro_start = NO_OFFSET;  // where intro removal would start filling
    std::int32_t tail_start = NO_TAIL;  // find_ff_tail's answer
    std::int32_t trailing_ff_bytes = 0;  // 0xFF bytes at the very end of the file
    std::int32_t multirom_room = NO_OFFSET;  // where the multi-ROM record would go
    bool has_multirom_record = false;  // one already stands at the entry target
    CartridgeProblem cartridge = CARTRIDGE_TOO_SMALL;  // CARTRIDGE_OK for a cartridge image
    bool has_header = false;  // false for an image shorter than the header
    HeaderFields header;
};

ImageFacts examine_image(const RomImage& image);

// The same facts read from the file at `path`, from its header, the bytes at
// its entry target and its tail alone: a batch of large images is not read
// whole. IMAGE_DONE, or load_image's failures with `failure` saying why.
ImageResult examine_file(const char* path, ImageFacts& facts, ImageFailure& failure);
