// The in-memory cartridge image and the cartridge facts every operation shares:
// the entry branch at offset 0, where the game's own code starts, and where the
// trailing run of 0xFF bytes begins.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// Hands out memory the system has already zeroed (calloc), and constructs
// elements without initialising them: an image buffer of tens of megabytes is
// zero-filled at no cost instead of being cleared once more before its read.
// Growing a vector within capacity it already used therefore does not clear
// the new elements; a freshly sized vector is all zeros.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() noexcept = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept  // NOLINT: allocators convert implicitly
    {
    }

    T* allocate(std::size_t count)
    {
        void* memory = std::calloc(count, sizeof(T));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    // Only construction without a value is changed; the standard library
    // constructs from values as usual.
    template <typename U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const ZeroedAllocator<U>&) const noexcept
    {
        return false;
    }
};

using ImageBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// The whole file, in file order. Offsets are signed 32-bit file offsets, as the
// images are limited to sizes that fit them.
struct RomImage {
    ImageBytes bytes;
};

using BranchOffsetField = std::array<std::uint8_t, 3>;

// The 192-byte cartridge header ends here; the game's start-up code follows.
constexpr std::int32_t ROM_CODE_START = 0xC0;

// The entry word is one ARM instruction at offset 0, stored little-endian.
constexpr std::int32_t ENTRY_WORD_OFFSET = 0;
constexpr std::int32_t ENTRY_WORD_SIZE = 4;
// Byte 3 of a branch word: condition "always", operation "branch".
constexpr std::int32_t BRANCH_OPCODE_BYTE = 3;
constexpr std::uint8_t ARM_BRANCH_ALWAYS = 0xEA;
// An ARM branch counts from its own address plus 8 (the pipeline), in words.
constexpr std::int32_t ARM_BRANCH_PC_AHEAD = 8;
constexpr std::int32_t ARM_WORD_SIZE = 4;

// The offset field counts words as a signed 24-bit number: a branch reaches
// about 32 MiB forward or back.
constexpr std::int64_t ARM_BRANCH_MOST_WORDS_BACK = -(std::int64_t{1} << 23);
constexpr std::int64_t ARM_BRANCH_MOST_WORDS_AHEAD = (std::int64_t{1} << 23) - 1;

// A branch from offset 0 to ROM_CODE_START: 8 + 4 * 0x2E = 0xC0.
constexpr std::array<std::uint8_t, ENTRY_WORD_SIZE> PLAIN_ENTRY_WORD = {0x2E, 0x00, 0x00, 0xEA};

constexpr std::uint8_t ERASED_BYTE = 0xFF;
// find_ff_tail's answer for an image with no bytes at all.
constexpr std::int32_t NO_TAIL = -1;

std::int32_t rom_size(const RomImage& image);

// Where the entry word's 24-bit offset field points. The field is read
// unsigned, so a backward branch yields a target far past any image. Byte 3 is
// not examined. The image must hold at least the three offset bytes.
std::int32_t entry_branch_target(const RomImage& image);

// The offset field of a branch placed at `from` that transfers to `to`,
// low byte first, in two's complement for a backward branch.
BranchOffsetField encode_branch_offset(std::int32_t from, std::int32_t to);

// Whether a branch placed at `from` can transfer to `to` at all; a field for a
// place beyond its reach would wrap and send the console elsewhere.
bool branch_reaches(std::int64_t from, std::int64_t to);

// Writes the offset field of a branch at `from` to `to` into bytes from..from+2,
// leaving the branch's byte 3 to the caller.
void write_branch_offset(RomImage& image, std::int32_t from, std::int32_t to);

// Where the run of 0xFF bytes ending at the byte before the last begins; the
// final byte is never examined. size - 1 when there is no such run, NO_TAIL for
// an empty image.
std::int32_t find_ff_tail(const RomImage& image);
