// The command line's view of a Game Boy Advance cartridge header: which files
// count as cartridge images, and the header's fields that users look for.
// The window edits whatever it is given; only the command line, which is run
// over whole folders, refuses files that are not cartridges.
#pragma once

#include <cstdint>
#include <string>

#include "rom_image.h"

// The header's fields, at their offsets in the image.
constexpr std::int32_t HEADER_TITLE_OFFSET = 0xA0;
constexpr std::int32_t HEADER_TITLE_SIZE = 12;
constexpr std::int32_t HEADER_GAME_CODE_OFFSET = 0xAC;
constexpr std::int32_t HEADER_GAME_CODE_SIZE = 4;
constexpr std::int32_t HEADER_MAKER_OFFSET = 0xB0;
constexpr std::int32_t HEADER_MAKER_SIZE = 2;
constexpr std::int32_t HEADER_FIXED_VALUE_OFFSET = 0xB2;
constexpr std::uint8_t HEADER_FIXED_VALUE = 0x96;
constexpr std::int32_t HEADER_VERSION_OFFSET = 0xBC;
constexpr std::int32_t HEADER_COMPLEMENT_OFFSET = 0xBD;
// The header ends where the game's code starts.
constexpr std::int32_t HEADER_SIZE = ROM_CODE_START;

// The largest image a cartridge's address space holds.
constexpr std::int64_t LARGEST_CARTRIDGE_SIZE = std::int64_t{32} << 20;

enum CartridgeProblem {
    CARTRIDGE_OK,
    CARTRIDGE_TOO_SMALL,  // shorter than the header
    CARTRIDGE_TOO_LARGE,  // beyond the cartridge address space
    CARTRIDGE_NO_BRANCH,  // byte 3 is not an unconditional ARM branch
    CARTRIDGE_NO_FIXED_VALUE,  // the header's fixed byte is missing
    CARTRIDGE_PROBLEM_COUNT,
};

// Whether a file of `size` bytes beginning with `start` (its first
// `start_size` bytes, the header when there are that many) is a cartridge image.
CartridgeProblem cartridge_problem(std::int64_t size, const std::uint8_t* start, std::size_t start_size);
CartridgeProblem cartridge_problem(const RomImage& image);

// In a few words why the file is no cartridge image, e.g. "no 0x96 at 0xB2";
// empty for CARTRIDGE_OK.
const char* cartridge_problem_text(CartridgeProblem problem);

struct HeaderFields {
    std::string title;      // up to 12 characters; trailing NULs dropped
    std::string game_code;  // 4 characters
    std::string maker;      // 2 characters
    std::uint8_t version = 0;
    std::uint8_t complement = 0;           // as stored at 0xBD
    std::uint8_t expected_complement = 0;  // what the bytes 0xA0 to 0xBC call for
};

// Reads the fields from a whole header (HEADER_SIZE bytes). Text fields keep
// their bytes as they are; whoever shows them escapes what is not printable.
HeaderFields read_header_fields(const std::uint8_t* header);
