/*
 * Decides whether a file looks like a Game Boy Advance cartridge image and reads the header's
 * fields from its first bytes. cartridge_problem returns the first check that fails, and
 * cartridge_problem_text turns that answer into words through PROBLEM_WORDS. read_header_fields
 * needs a whole header and also works out the complement byte that the other header bytes call
 * for.
 */
#include "cartridge_header.h"

#include <iterator>

namespace {

// The complement byte makes the bytes 0xA0 to 0xBD sum to -0x19.
constexpr std::int32_t COMPLEMENT_SUM_START = HEADER_TITLE_OFFSET;
constexpr unsigned COMPLEMENT_BIAS = 0x19;

// Indexed by CartridgeProblem, so the entries must stay in the enum's order; the static_assert
// below checks only their count.
constexpr const char* PROBLEM_WORDS[] = {
    "",
    "smaller than its 0xC0-byte header",
    "larger than 32 MiB",
    "no 0xEA at byte 3",
    "no 0x96 at 0xB2",
};
static_assert(std::size(PROBLEM_WORDS) == CARTRIDGE_PROBLEM_COUNT, "words for every problem");

std::string text_field(const std::uint8_t* header, std::int32_t offset, std::int32_t size)
{
    std::string text(reinterpret_cast<const char*>(header + offset), static_cast<std::size_t>(size));
    // Only trailing NULs are cut, and a NUL inside the field stays. A field of all NULs finds npos
    // and yields an empty string.
    const std::size_t end = text.find_last_not_of('\0');
    return text.substr(0, end == std::string::npos ? 0 : end + 1);
}

std::uint8_t complement_for(const std::uint8_t* header)
{
    unsigned sum = 0;
    for (std::int32_t at = COMPLEMENT_SUM_START; at < HEADER_COMPLEMENT_OFFSET; ++at) {
        sum += header[at];
    }
    // Unsigned arithmetic wraps, so the cast keeps the low byte of -(sum + 0x19): a sum of 0x100
    // gives 0xE7.
    return static_cast<std::uint8_t>(0u - sum - COMPLEMENT_BIAS);
}

}  // namespace

CartridgeProblem cartridge_problem(std::int64_t size, const std::uint8_t* start, std::size_t start_size)
{
    // The start_size check keeps the byte reads below inside the bytes actually given, while size
    // is the whole file's length.
    if (size < HEADER_SIZE || start_size < static_cast<std::size_t>(HEADER_SIZE)) {
        return CARTRIDGE_TOO_SMALL;
    }
    if (size > LARGEST_CARTRIDGE_SIZE) {
        return CARTRIDGE_TOO_LARGE;
    }
    if (start[HEADER_FIXED_VALUE_OFFSET] != HEADER_FIXED_VALUE) {
        return CARTRIDGE_NO_FIXED_VALUE;
    }
    if (start[BRANCH_OPCODE_BYTE] != ARM_BRANCH_ALWAYS) {
        return CARTRIDGE_NO_BRANCH;
    }
    return CARTRIDGE_OK;
}

CartridgeProblem cartridge_problem(const RomImage& image)
{
    return cartridge_problem(static_cast<std::int64_t>(image.bytes.size()), image.bytes.data(), image.bytes.size());
}

const char* cartridge_problem_text(CartridgeProblem problem)
{
    return problem < CARTRIDGE_PROBLEM_COUNT ? PROBLEM_WORDS[problem] : "";
}

HeaderFields read_header_fields(const std::uint8_t* header)
{
    HeaderFields fields;
    fields.title = text_field(header, HEADER_TITLE_OFFSET, HEADER_TITLE_SIZE);
    fields.game_code = text_field(header, HEADER_GAME_CODE_OFFSET, HEADER_GAME_CODE_SIZE);
    fields.maker = text_field(header, HEADER_MAKER_OFFSET, HEADER_MAKER_SIZE);
    fields.version = header[HEADER_VERSION_OFFSET];
    fields.complement = header[HEADER_COMPLEMENT_OFFSET];
    fields.expected_complement = complement_for(header);
    return fields;
}
