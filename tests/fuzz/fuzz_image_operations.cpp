// One fuzz target over the in-memory image operations and the branch helpers.
// The whole input is a cartridge image; every operation runs on its own copy,
// and each result is checked against what the cartridge rules allow, worked
// out here independently of the core. A broken rule aborts, so libFuzzer keeps
// the input and the corpus replay test fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

#include "rom_image.h"
#include "rom_operations.h"

namespace {

// An ARM branch's offset field: 24 bits, signed, in words.
constexpr std::uint32_t OFFSET_FIELD_MASK = 0xFFFFFF;
constexpr std::uint32_t OFFSET_FIELD_SIGN = 0x800000;
constexpr std::int64_t OFFSET_FIELD_RANGE = std::int64_t{OFFSET_FIELD_MASK} + 1;
constexpr std::int64_t OFFSET_FIELD_SIZE = std::tuple_size_v<BranchOffsetField>;
constexpr int BITS_PER_BYTE = 8;
// Word-aligned, non-negative file offsets.
constexpr std::uint32_t ALIGNED_OFFSET_MASK = 0x7FFFFFFC;
constexpr std::int64_t LARGEST_OFFSET = std::numeric_limits<std::int32_t>::max();
// Up to this size every record and return branch is within a branch's reach,
// so a refusal can only mean there is no room.
constexpr std::int64_t WITHIN_BRANCH_REACH = std::int64_t{32} << 20;
constexpr std::uint8_t TRIMMED_BYTE = 0x00;
// Two fill bytes that differ in every bit: a byte left unfilled shows up
// under at least one of them.
constexpr std::uint8_t FILL_BYTES[] = {INTRO_FILL_BYTE, static_cast<std::uint8_t>(~INTRO_FILL_BYTE)};

void require(bool holds, const char* rule)
{
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

RomImage image_of(const std::uint8_t* data, std::size_t size)
{
    RomImage image;
    image.bytes.resize(size);
    if (size != 0) {
        std::memcpy(image.bytes.data(), data, size);
    }
    return image;
}

std::int64_t size_of(const RomImage& image)
{
    return static_cast<std::int64_t>(image.bytes.size());
}

std::uint8_t at(const RomImage& image, std::int64_t offset)
{
    return image.bytes[static_cast<std::size_t>(offset)];
}

std::uint32_t field_of(std::uint8_t low, std::uint8_t middle, std::uint8_t high)
{
    return static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(middle) << BITS_PER_BYTE |
           static_cast<std::uint32_t>(high) << (2 * BITS_PER_BYTE);
}

std::uint32_t field_at(const RomImage& image, std::int64_t offset)
{
    return field_of(at(image, offset), at(image, offset + 1), at(image, offset + 2));
}

std::int64_t signed_field(std::uint32_t field)
{
    return (field & OFFSET_FIELD_SIGN) != 0 ? std::int64_t{field} - OFFSET_FIELD_RANGE : std::int64_t{field};
}

// Where a branch at `from` with this offset field goes, as the processor sees it.
std::int64_t branch_target(std::int64_t from, std::uint32_t field)
{
    return from + ARM_BRANCH_PC_AHEAD + ARM_WORD_SIZE * signed_field(field);
}

// The first byte of the 0xFF run that ends just before the final byte; the
// final byte itself does not count.
std::int64_t ff_tail_start(const RomImage& image)
{
    std::int64_t start = size_of(image) - 1;
    while (start > 0 && at(image, start - 1) == ERASED_BYTE) {
        --start;
    }
    return start;
}

// Whether bytes from..to-1 are as they were.
bool same_between(const RomImage& before, const RomImage& after, std::int64_t from, std::int64_t to)
{
    for (std::int64_t i = from; i < to; ++i) {
        if (at(before, i) != at(after, i)) {
            return false;
        }
    }
    return true;
}

bool all_bytes_are(const RomImage& image, std::int64_t from, std::int64_t to, std::uint8_t value)
{
    for (std::int64_t i = from; i < to; ++i) {
        if (at(image, i) != value) {
            return false;
        }
    }
    return true;
}

// Runs one operation on a copy and checks what holds for every operation.
// Returns whether it did its change.
template <typename Operation>
bool run_checked(const RomImage& original, RomImage& image, Operation operation)
{
    image = original;
    const ImageResult result = operation(image);
    require(result == IMAGE_DONE || result == IMAGE_REFUSED, "an operation answers done or refused");
    require(image.bytes.size() == original.bytes.size(), "an operation keeps the size");
    if (result == IMAGE_REFUSED) {
        require(image.bytes == original.bytes, "a refusal changes no byte");
    }
    return result == IMAGE_DONE;
}

void check_remove_intro(const RomImage& original)
{
    const std::int64_t size = size_of(original);
    const bool has_intro =
        size >= ENTRY_WORD_SIZE && !std::equal(PLAIN_ENTRY_WORD.begin(), PLAIN_ENTRY_WORD.begin() + BRANCH_OPCODE_BYTE,
                                               original.bytes.begin());
    // The field is read unsigned: a backward branch points past any image,
    // and then there is nothing to fill.
    const std::int64_t intro_start =
        has_intro ? ARM_BRANCH_PC_AHEAD + std::int64_t{ARM_WORD_SIZE} * field_at(original, ENTRY_WORD_OFFSET) : size;
    const std::int64_t fill_from = std::min(size, intro_start);
    for (const std::uint8_t fill : FILL_BYTES) {
        RomImage image;
        const bool done =
            run_checked(original, image, [fill](RomImage& copy) { return remove_intro_from_image(copy, fill); });
        require(done == has_intro, "remove_intro runs exactly when the entry offset is not the plain one");
        if (!done) {
            continue;
        }
        require(std::equal(PLAIN_ENTRY_WORD.begin(), PLAIN_ENTRY_WORD.end(), image.bytes.begin()),
                "remove_intro restores the plain entry word");
        require(all_bytes_are(image, fill_from, size, fill), "remove_intro fills from the intro to the end");
        require(same_between(original, image, ENTRY_WORD_SIZE, fill_from),
                "remove_intro keeps what lies before the intro");
    }
}

void check_trim(const RomImage& original)
{
    const std::int64_t size = size_of(original);
    const std::int64_t tail = size == 0 ? NO_TAIL : ff_tail_start(original);
    require(find_ff_tail(original) == tail, "find_ff_tail finds the first byte of the 0xFF run");
    const bool has_ffs = size > 0 && (tail < size - 1 || at(original, size - 1) == ERASED_BYTE);
    RomImage image;
    const bool done = run_checked(original, image, trim_ffs_in_image);
    require(done == has_ffs, "trim runs exactly when there are trailing 0xFF bytes");
    if (done) {
        require(all_bytes_are(image, tail, size, TRIMMED_BYTE), "trim leaves no 0xFF from the tail start on");
        require(same_between(original, image, 0, tail), "trim changes nothing before the tail");
    }
}

void check_multirom(const RomImage& original)
{
    const std::int64_t size = size_of(original);
    // The first word-aligned place in the 0xFF tail, past the entry word, with
    // the whole record before the final byte.
    const std::int64_t tail = size == 0 ? 0 : ff_tail_start(original);
    const std::int64_t room = (tail + ARM_WORD_SIZE - 1) / ARM_WORD_SIZE * ARM_WORD_SIZE;
    const bool has_room = room >= ENTRY_WORD_SIZE && room + MULTIROM_RECORD_SIZE <= size - 1;
    RomImage image;
    const bool done = run_checked(original, image, multirom_patch_image);
    if (size <= WITHIN_BRANCH_REACH) {
        require(done == has_room, "multirom patches exactly when the tail has room for the record");
    }
    if (!done) {
        return;
    }
    const std::int64_t record = branch_target(ENTRY_WORD_OFFSET, field_at(image, ENTRY_WORD_OFFSET));
    require(record >= tail && record % ARM_WORD_SIZE == 0 && record + MULTIROM_RECORD_SIZE <= size - 1,
            "the entry branch points at an aligned record in the 0xFF tail, before the final byte");
    require(std::equal(IWRAM_CLEAR_STUB.begin(), IWRAM_CLEAR_STUB.end(),
                       image.bytes.begin() + static_cast<std::ptrdiff_t>(record)),
            "the record starts with the work-RAM-clearing stub");
    const std::int64_t return_branch = record + MULTIROM_RETURN_BRANCH;
    require(at(image, return_branch + BRANCH_OPCODE_BYTE) == ARM_BRANCH_ALWAYS, "the record ends in a branch");
    require(branch_target(return_branch, field_at(image, return_branch)) == ROM_CODE_START,
            "the record's branch returns to the game's code");
    require(has_multirom_record_at(image, static_cast<std::int32_t>(record)),
            "has_multirom_record_at finds the record");
    // Everything but the entry's offset field and the record, byte 3 included.
    require(same_between(original, image, BRANCH_OPCODE_BYTE, record) &&
                same_between(original, image, record + MULTIROM_RECORD_SIZE, size),
            "multirom changes only the entry offset and the record");
}

std::uint32_t word_from(const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < sizeof word && offset + i < size; ++i) {
        word |= static_cast<std::uint32_t>(data[offset + i]) << (BITS_PER_BYTE * i);
    }
    return word;
}

// The input's first two words pick a branch: where it stands and how far it
// goes. Whatever is in reach must come back from the encoding as it went in.
void check_branch_helpers(const std::uint8_t* data, std::size_t size, const RomImage& original)
{
    const auto from = static_cast<std::int32_t>(word_from(data, size, 0) & ALIGNED_OFFSET_MASK);
    const std::uint32_t field = word_from(data, size, sizeof(std::uint32_t)) & OFFSET_FIELD_MASK;
    const std::int64_t to = branch_target(from, field);
    if (to >= 0 && to <= LARGEST_OFFSET) {
        const BranchOffsetField encoded = encode_branch_offset(from, static_cast<std::int32_t>(to));
        require(field_of(encoded[0], encoded[1], encoded[2]) == field,
                "encode_branch_offset gives back the offset that reaches the target");
    }

    // The same branch written into the image: at its start, where
    // entry_branch_target reads it back (unsigned, so forward branches only),
    // and at a place inside the image that `from` picks.
    const std::int64_t image_size = size_of(original);
    if (image_size < OFFSET_FIELD_SIZE) {
        return;
    }
    const std::int64_t field_places = image_size - OFFSET_FIELD_SIZE + 1;
    for (const std::int64_t place : {std::int64_t{ENTRY_WORD_OFFSET}, from % field_places}) {
        const std::int64_t target = branch_target(place, field);
        if (target < 0 || target > LARGEST_OFFSET) {
            continue;
        }
        RomImage image = original;
        write_branch_offset(image, static_cast<std::int32_t>(place), static_cast<std::int32_t>(target));
        require(field_at(image, place) == field, "write_branch_offset writes the encoded field");
        require(same_between(original, image, 0, place) &&
                    same_between(original, image, place + OFFSET_FIELD_SIZE, image_size),
                "write_branch_offset writes only the three offset bytes");
        if (place == ENTRY_WORD_OFFSET && (field & OFFSET_FIELD_SIGN) == 0) {
            require(entry_branch_target(image) == target, "entry_branch_target reads back a forward entry branch");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const RomImage original = image_of(data, size);
    check_remove_intro(original);
    check_trim(original);
    check_multirom(original);
    check_branch_helpers(data, size, original);
    return 0;
}
