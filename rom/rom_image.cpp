#include "rom_image.h"

#include <cstring>

namespace {

constexpr std::uint32_t BRANCH_FIELD_MASK = 0xFFFFFF;
constexpr std::size_t SCAN_WORD = sizeof(std::uint64_t);
constexpr std::uint64_t ALL_ERASED_WORD = ~std::uint64_t{0};

std::uint32_t read_offset_field(const RomImage& image, std::int32_t at)
{
    const std::uint8_t* field = image.bytes.data() + at;
    return static_cast<std::uint32_t>(field[0]) | (static_cast<std::uint32_t>(field[1]) << 8) |
           (static_cast<std::uint32_t>(field[2]) << 16);
}

}  // namespace

std::int32_t rom_size(const RomImage& image)
{
    return static_cast<std::int32_t>(image.bytes.size());
}

std::int32_t entry_branch_target(const RomImage& image)
{
    // Unsigned field times 4 plus 8 stays below 2^26 + 8: no overflow.
    const std::uint32_t field = read_offset_field(image, ENTRY_WORD_OFFSET);
    return static_cast<std::int32_t>(field * ARM_WORD_SIZE + ARM_BRANCH_PC_AHEAD);
}

BranchOffsetField encode_branch_offset(std::int32_t from, std::int32_t to)
{
    const std::int64_t distance = static_cast<std::int64_t>(to) - (static_cast<std::int64_t>(from) + ARM_BRANCH_PC_AHEAD);
    const auto field = static_cast<std::uint32_t>(distance / ARM_WORD_SIZE) & BRANCH_FIELD_MASK;
    return {static_cast<std::uint8_t>(field), static_cast<std::uint8_t>(field >> 8),
            static_cast<std::uint8_t>(field >> 16)};
}

bool branch_reaches(std::int64_t from, std::int64_t to)
{
    const std::int64_t words = (to - (from + ARM_BRANCH_PC_AHEAD)) / ARM_WORD_SIZE;
    return words >= ARM_BRANCH_MOST_WORDS_BACK && words <= ARM_BRANCH_MOST_WORDS_AHEAD;
}

void write_branch_offset(RomImage& image, std::int32_t from, std::int32_t to)
{
    const BranchOffsetField field = encode_branch_offset(from, to);
    std::memcpy(image.bytes.data() + from, field.data(), field.size());
}

std::int32_t find_ff_tail(const RomImage& image)
{
    const std::int32_t size = rom_size(image);
    if (size == 0) {
        return NO_TAIL;
    }
    // `end` is one past the last byte still known to be part of the run; the
    // final byte itself is never looked at. Whole words first, as cartridge
    // tails run to megabytes; then the bytes before the first word that breaks.
    const std::uint8_t* bytes = image.bytes.data();
    auto end = static_cast<std::size_t>(size - 1);
    while (end >= SCAN_WORD) {
        std::uint64_t word;
        std::memcpy(&word, bytes + end - SCAN_WORD, SCAN_WORD);
        if (word != ALL_ERASED_WORD) {
            break;
        }
        end -= SCAN_WORD;
    }
    while (end > 0 && bytes[end - 1] == ERASED_BYTE) {
        --end;
    }
    return static_cast<std::int32_t>(end);
}
