/*
 * Tests the image helpers. find_ff_tail, which scans word-wise, is checked against a
 * byte-at-a-time reference, through worked cases, exhaustive small layouts and seeded random
 * images. Other tests check the decoding of the entry word's branch at offset 0,
 * encode_branch_offset and its round trip through write_branch_offset, and the signed reach of
 * branch_reaches. The worked numbers follow target = from + 8 + 4 × field, with the field read
 * unsigned when decoding the entry branch.
 */
#include "rom_image.h"

#include <gtest/gtest.h>

#include <random>

#include "test_files.h"

namespace {

// The tail rule, one byte at a time, to check the word-wise scan against.
std::int32_t reference_ff_tail(const RomImage& image)
{
    // The last byte is always part of the tail, whatever its value, and the scan walks back while
    // the preceding bytes are 0xFF. For 11 22 33 44 55 FF FF 77, p starts at 7, drops to 6 and
    // then 5, and stops at 0x55. An empty image gives -1.
    std::int32_t p = rom_size(image) - 1;
    for (std::int32_t j = rom_size(image) - 2; j >= 0 && image.bytes[static_cast<std::size_t>(j)] == 0xFF; --j) {
        --p;
    }
    return p;
}

struct TailCase {
    ImageBytes bytes;
    std::int32_t tail_start;
};

TEST(FindFfTail, WorkedExamples)
{
    const TailCase cases[] = {
        {{0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 3},
        {{0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0xFF, 0x77}, 5},
        {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xFF}, 7},
        {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 7},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {{}, -1},
        {{0x12}, 0},
        {{0xFF}, 0},
        {{0xFF, 0x12}, 0},
        {{0x12, 0xFF}, 1},
    };
    for (const TailCase& c : cases) {
        EXPECT_EQ(find_ff_tail(image_of(c.bytes)), c.tail_start) << ::testing::PrintToString(c.bytes);
    }
}

// Sizes up to 40 put the start of the run at every alignment within several words.
TEST(FindFfTail, WordWiseScanAgreesWithByteRuleForEveryRunLengthAndBreak)
{
    // Every size up to a few words, every run length, with a non-0xFF byte
    // (or none) breaking the run and any final byte.
    for (std::size_t size = 1; size <= 40; ++size) {
        for (std::size_t run = 0; run < size; ++run) {
            for (const std::uint8_t last : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
                ImageBytes bytes(size, 0x5A);
                // The run of 0xFF ends just before the last byte, and the byte in front of it
                // stays 0x5A to break it.
                for (std::size_t i = size - 1 - run; i < size - 1; ++i) {
                    bytes[i] = 0xFF;
                }
                bytes[size - 1] = last;
                const RomImage image = image_of(bytes);
                ASSERT_EQ(find_ff_tail(image), reference_ff_tail(image)) << "size " << size << " run " << run;
            }
        }
    }
}

TEST(FindFfTail, RandomImagesWithSparseBreaksAgreeWithByteRule)
{
    // The fixed seed makes any failing image reproducible.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        ImageBytes bytes(1 + random() % 300, 0xFF);
        for (int breaks = static_cast<int>(random() % 4); breaks > 0; --breaks) {
            // random() % 0xFF gives 0 to 0xFE, so every break byte really differs from 0xFF.
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random() % 0xFF);
        }
        const RomImage image = image_of(bytes);
        ASSERT_EQ(find_ff_tail(image), reference_ff_tail(image));
    }
}

// The field is unsigned, so FF FF FF gives 8 + 4 × 0xFFFFFF = 0x4000004 rather than a backward
// target, and 00 00 80 gives 0x2000008.
TEST(EntryBranchTarget, ReadsTheUnsignedOffsetFieldAndIgnoresByte3)
{
    const struct {
        ImageBytes entry;
        std::int32_t target;
    } cases[] = {
        {{0x2E, 0x00, 0x00, 0xEA}, 0xC0},
        {{0x2E, 0x00, 0x00, 0x00}, 0xC0},
        {{0x3F, 0x00, 0x00, 0xEA}, 0x104},
        {{0xBB, 0x00, 0x00, 0xEA}, 0x2F4},
        {{0x01, 0x02, 0x03, 0xEA}, 0x030201 * 4 + 8},
        {{0xFF, 0xFF, 0xFF, 0xEA}, 0x4000004},
        {{0xFE, 0xFF, 0xFF, 0xEA}, 0x4000000},
        {{0x00, 0x00, 0x80, 0xEA}, 0x2000008},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_branch_target(image_of(c.entry)), c.target) << ::testing::PrintToString(c.entry);
    }
}

// The field is (to - from - 8) / 4 in 24-bit two's complement. From 0x314 to 0xC0: -0x25C / 4 =
// -0x97, which is 0xFFFF69, stored low byte first as 69 FF FF.
TEST(EncodeBranchOffset, ForwardAndBackwardBranches)
{
    const struct {
        std::int32_t from;
        std::int32_t to;
        BranchOffsetField field;
    } cases[] = {
        {0x314, 0xC0, {0x69, 0xFF, 0xFF}},
        {0, 0x2F4, {0xBB, 0x00, 0x00}},
        {0, 0xC0, {0x2E, 0x00, 0x00}},
        {0, 4, {0xFF, 0xFF, 0xFF}},
        {0, 0, {0xFE, 0xFF, 0xFF}},
        {0x24, 0xC0, {0x25, 0x00, 0x00}},
        {0, 0x1FFFFFC, {0xFD, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_branch_offset(c.from, c.to), c.field) << c.from << " -> " << c.to;
    }
}

TEST(EncodeBranchOffset, RoundTripsThroughTheEntryBranch)
{
    // Steps of 0x1234 × 4 keep every target word-aligned, starting at 8.
    for (std::int32_t to = 8; to < 0x100000; to += 0x1234 * 4) {
        RomImage image = image_of({0x00, 0x00, 0x00, 0xEA});
        write_branch_offset(image, 0, to);
        EXPECT_EQ(entry_branch_target(image), to);
        // Writing the offset must leave the condition byte 0xEA alone.
        EXPECT_EQ(image.bytes[3], 0xEA);
    }
}

TEST(BranchReaches, ASignedFieldOfWordsFromEightAhead)
{
    // A signed 24-bit field reaches from -0x800000 to 0x7FFFFF words, counted from from + 8.
    constexpr std::int64_t MOST_AHEAD = 8 + 4 * 0x7FFFFF;
    constexpr std::int64_t MOST_BACK = 8 - 4 * 0x800000;
    const struct {
        std::int64_t from;
        std::int64_t to;
        bool reaches;
    } cases[] = {
        {0, MOST_AHEAD, true},
        {0, MOST_AHEAD + 4, false},
        {0, MOST_BACK, true},
        {0, MOST_BACK - 4, false},
        {0x2000000, 0xC0, true},
        {0x2000100, 0xC0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(branch_reaches(c.from, c.to), c.reaches) << std::hex << c.from << " -> " << c.to;
    }
}

}  // namespace
