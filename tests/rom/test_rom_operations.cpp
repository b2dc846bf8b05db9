/*
 * Tests the three in-memory edits, remove_intro_from_image, trim_ffs_in_image and
 * multirom_patch_image, on hand-built images, then the file-level multirom_patch on a sparse file.
 * Images come from plain_cartridge, which is data followed by an 0xFF tail, and with_entry
 * overwrites the four-byte entry word. Each case checks both the result and the exact bytes, and a
 * refused edit must leave the image unchanged. Other tests chain the edits, to show that intro
 * removal can undo a multi-ROM record and what it leaves when it cannot.
 */
#include "rom_operations.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "test_files.h"

namespace {

// No bounds check: from + count must not pass the image size.
Bytes slice(const RomImage& image, std::size_t from, std::size_t count)
{
    return Bytes(image.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 image.bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Overwrites the first entry.size() bytes, so bytes must be at least that long.
Bytes with_entry(Bytes bytes, std::initializer_list<std::uint8_t> entry)
{
    std::copy(entry.begin(), entry.end(), bytes.begin());
    return bytes;
}

// The entry word branching to 0xC0 (8 + 4 × 0x2E); intro removal writes it back and treats it as
// meaning no intro.
const Bytes PLAIN = {0x2E, 0x00, 0x00, 0xEA};

// --- intro removal ---------------------------------------------------------

TEST(RemoveIntro, RefusesAPlainEntryOffsetWhateverByte3Holds)
{
    // Only the offset field decides, so byte 3 does not matter.
    for (const std::uint8_t byte3 : {std::uint8_t{0xEA}, std::uint8_t{0x00}, std::uint8_t{0x12}}) {
        RomImage image = image_of(with_entry(Bytes(0x200, 0xAB), {0x2E, 0x00, 0x00, byte3}));
        const Bytes before = image.bytes;
        EXPECT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_REFUSED);
        EXPECT_EQ(image.bytes, before);
    }
}

TEST(RemoveIntro, RestoresTheEntryWordAndFillsFromTheIntroToTheEnd)
{
    // 0x3F targets 8 + 4 × 0x3F = 0x104. The entry word becomes PLAIN, byte 3 included, bytes 4 to
    // 0x103 stay, and 0x104 to the end is filled.
    RomImage image = image_of(with_entry(Bytes(0x200, 0xAB), {0x3F, 0x00, 0x00, 0x12}));
    ASSERT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_DONE);
    ASSERT_EQ(image.bytes.size(), 0x200u);
    EXPECT_EQ(slice(image, 0, 4), PLAIN);
    EXPECT_EQ(slice(image, 4, 0x100), Bytes(0x100, 0xAB));
    EXPECT_EQ(slice(image, 0x104, 0xFC), Bytes(0xFC, 0xFF));
}

TEST(RemoveIntro, UsesTheGivenFillByte)
{
    RomImage image = image_of(with_entry(Bytes(0x200, 0xAB), {0x3F, 0x00, 0x00, 0xEA}));
    ASSERT_EQ(remove_intro_from_image(image, 0x00), IMAGE_DONE);
    EXPECT_EQ(slice(image, 0x104, 0xFC), Bytes(0xFC, 0x00));
    // The byte just before the target is kept.
    EXPECT_EQ(image.bytes[0x103], 0xAB);
}

TEST(RemoveIntro, TargetsPastTheEndOrBackwardChangeOnlyTheEntryWord)
{
    // Each of these targets lies outside 4 to the end of the image, so only the entry word is
    // restored.
    const std::initializer_list<std::uint8_t> entries[] = {
        {0x7E, 0x00, 0x00, 0xEA},  // exactly the end: 8 + 4 * 0x7E = 0x200
        {0x00, 0x01, 0x00, 0xEA},  // far past the end
        {0xFF, 0xFF, 0xFF, 0xEA},  // backward: read unsigned, past the end
        {0x00, 0x00, 0x80, 0xEA},  // the farthest backward branch
    };
    for (const auto& entry : entries) {
        RomImage image = image_of(with_entry(Bytes(0x200, 0xAB), entry));
        ASSERT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_DONE);
        EXPECT_EQ(slice(image, 0, 4), PLAIN);
        EXPECT_EQ(slice(image, 4, 0x1FC), Bytes(0x1FC, 0xAB));
    }
}

TEST(RemoveIntro, ATargetInsideTheHeaderFillsTheHeaderFromThere)
{
    // The fill can start inside the header; the bytes between the entry word and the target are
    // kept.
    RomImage image = image_of(with_entry(Bytes(0x100, 0xAB), {0x02, 0x00, 0x00, 0xEA}));  // 8 + 8 = 0x10
    ASSERT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_DONE);
    EXPECT_EQ(slice(image, 0, 4), PLAIN);
    EXPECT_EQ(slice(image, 4, 0x0C), Bytes(0x0C, 0xAB));
    EXPECT_EQ(slice(image, 0x10, 0xF0), Bytes(0xF0, 0xFF));
}

TEST(RemoveIntro, ATargetOnTheFinalByteFillsJustThatByte)
{
    // An image of 0x10D bytes whose target is its last index.
    RomImage image = image_of(with_entry(Bytes(0x10D, 0xAB), {0x41, 0x00, 0x00, 0xEA}));  // 8 + 0x104 = 0x10C
    ASSERT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_DONE);
    EXPECT_EQ(image.bytes[0x10B], 0xAB);
    EXPECT_EQ(image.bytes[0x10C], 0xFF);
}

TEST(RemoveIntro, ImagesTooShortForAnEntryWordHaveNoIntro)
{
    // Fewer than four bytes cannot hold an entry word, so the edit is refused and nothing changes.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x3F}, Bytes{0x3F, 0x00}, Bytes{0x3F, 0x00, 0x00}}) {
        RomImage image = image_of(bytes);
        EXPECT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_REFUSED);
        EXPECT_EQ(image.bytes, bytes);
    }
}

// --- FF trimming -------------------------------------------------------------

TEST(TrimFfs, EndingsTable)
{
    // Going by this table, an edit happens only when the byte at the tail start is 0xFF.
    // Everything from there to the end then becomes 0x00, including a last byte that was not 0xFF,
    // as with 12 FF 34 giving 12 00 00. The size never changes.
    const struct {
        Bytes ending;
        ImageResult result;
        Bytes trimmed_ending;
    } cases[] = {
        {{0x12, 0x34}, IMAGE_REFUSED, {0x12, 0x34}},
        {{0x12, 0xFF}, IMAGE_DONE, {0x12, 0x00}},
        {{0x12, 0xFF, 0xFF, 0xFF}, IMAGE_DONE, {0x12, 0x00, 0x00, 0x00}},
        {{0x12, 0xFF, 0x34}, IMAGE_DONE, {0x12, 0x00, 0x00}},
        {{0x12, 0xFF, 0xFF, 0x34}, IMAGE_DONE, {0x12, 0x00, 0x00, 0x00}},
        {{0x12, 0x00, 0x00}, IMAGE_REFUSED, {0x12, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // 0x20 bytes of 0x77 come before each ending, so the run of 0xFF starts at an odd place
        // within a word.
        Bytes bytes(0x20 + c.ending.size(), 0x77);
        std::copy(c.ending.begin(), c.ending.end(), bytes.end() - static_cast<std::ptrdiff_t>(c.ending.size()));
        RomImage image = image_of(bytes);
        EXPECT_EQ(trim_ffs_in_image(image), c.result) << ::testing::PrintToString(c.ending);
        ASSERT_EQ(image.bytes.size(), bytes.size());
        EXPECT_EQ(slice(image, 0, 0x20), Bytes(0x20, 0x77));
        EXPECT_EQ(slice(image, 0x20, c.ending.size()), c.trimmed_ending);
    }
}

TEST(TrimFfs, WholeAndTinyImages)
{
    const struct {
        Bytes bytes;
        ImageResult result;
        Bytes after;
    } cases[] = {
        {Bytes(0x40, 0xFF), IMAGE_DONE, Bytes(0x40, 0x00)},
        {{}, IMAGE_REFUSED, {}},
        {{0xFF}, IMAGE_DONE, {0x00}},
        {{0x12}, IMAGE_REFUSED, {0x12}},
        {{0xFF, 0x12}, IMAGE_DONE, {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        RomImage image = image_of(c.bytes);
        EXPECT_EQ(trim_ffs_in_image(image), c.result) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(image.bytes, c.after);
    }
}

// --- multi-ROM patch ---------------------------------------------------------

const Bytes STUB(IWRAM_CLEAR_STUB.begin(), IWRAM_CLEAR_STUB.end());

TEST(MultiromPatch, WorkedExample)
{
    // The tail at 0x2F3 rounds up to 0x2F4, and the entry branch is written as 8 + 4 × 0xBB =
    // 0x2F4. The 32-byte stub goes there, and at 0x314 comes a branch back to 0xC0 (the field 69
    // FF FF). From 0x318 the image is still 0xFF, so the record fills the 36 bytes from 0x2F4 to
    // 0x317.
    RomImage image = image_of(plain_cartridge(0x400, 0x2F3));
    const Bytes before = image.bytes;
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    ASSERT_EQ(image.bytes.size(), 0x400u);
    EXPECT_EQ(slice(image, 0, 4), (Bytes{0xBB, 0x00, 0x00, 0xEA}));
    // The data from 4 up to and including 0x2F3 is left as it was.
    EXPECT_EQ(slice(image, 4, 0x2F0), slice(image_of(before), 4, 0x2F0));
    EXPECT_EQ(slice(image, 0x2F4, 32), STUB);
    EXPECT_EQ(slice(image, 0x314, 4), (Bytes{0x69, 0xFF, 0xFF, 0xEA}));
    EXPECT_EQ(slice(image, 0x318, 0xE8), Bytes(0xE8, 0xFF));
    EXPECT_TRUE(has_multirom_record_at(image, 0x2F4));
}

TEST(MultiromPatch, AlignsTheTailStartUpToAWord)
{
    // data_end is the tail start; the record goes to the next multiple of 4.
    const struct {
        std::size_t tail_start;
        std::int32_t record;
    } cases[] = {{0x100, 0x100}, {0x101, 0x104}, {0x102, 0x104}, {0x103, 0x104}, {0x104, 0x104}};
    for (const auto& c : cases) {
        RomImage image = image_of(plain_cartridge(0x200, c.tail_start));
        ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE) << c.tail_start;
        EXPECT_EQ(entry_branch_target(image), c.record);
        EXPECT_TRUE(has_multirom_record_at(image, c.record));
        // The last data byte before the tail is never overwritten.
        EXPECT_EQ(image.bytes[c.tail_start - 1], plain_cartridge(0x200, c.tail_start)[c.tail_start - 1]);
    }
}

TEST(MultiromPatch, RoomCheckAtItsLimit)
{
    // 4 data bytes then 0xFF: the record at 4 must end before the final byte.
    RomImage fits = image_of(plain_cartridge(41, 4));
    ASSERT_EQ(multirom_patch_image(fits), IMAGE_DONE);
    // A branch from 0 to 4 has the field (4 - 8) / 4 = -1, which is FF FF FF.
    EXPECT_EQ(slice(fits, 0, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xEA}));
    EXPECT_TRUE(has_multirom_record_at(fits, 4));
    EXPECT_EQ(fits.bytes[40], 0xFF);

    RomImage too_small = image_of(plain_cartridge(40, 4));
    const Bytes before = too_small.bytes;
    EXPECT_EQ(multirom_patch_image(too_small), IMAGE_REFUSED);
    EXPECT_EQ(too_small.bytes, before);
}

TEST(MultiromPatch, RefusesWhenThereIsNoRoom)
{
    // The 0x00 at 0xFE puts the tail start at the last byte 0xFF, so there is no room after it.
    Bytes no_run_before_last = Bytes(0x100, 0xFF);
    no_run_before_last[0xFE] = 0x00;
    const Bytes cases[] = {
        {},
        Bytes(36, 0xFF),
        plain_cartridge(36, 4),
        no_run_before_last,
        Bytes(0x100, 0xFF),  // 0xFF from the first byte: the record would cover the entry word
    };
    for (const Bytes& bytes : cases) {
        RomImage image = image_of(bytes);
        EXPECT_EQ(multirom_patch_image(image), IMAGE_REFUSED) << bytes.size();
        EXPECT_EQ(image.bytes, bytes);
    }
}

TEST(MultiromPatch, ATailStartInsideTheEntryWordPutsTheRecordAt4)
{
    // A tail start of 1 to 4 rounds up to 4, so bytes 0 to 2 become the field FF FF FF; byte 3 is
    // not checked.
    for (std::size_t tail_start = 1; tail_start <= 4; ++tail_start) {
        Bytes bytes(0x40, 0xFF);
        std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(tail_start), 0x2E);
        RomImage image = image_of(bytes);
        ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
        EXPECT_EQ(slice(image, 0, 3), (Bytes{0xFF, 0xFF, 0xFF}));
        EXPECT_TRUE(has_multirom_record_at(image, 4));
    }
}

TEST(MultiromPatch, KeepsByte3OfTheEntryWord)
{
    // Unlike intro removal, which writes all of PLAIN, the patch only rewrites the three offset
    // bytes.
    RomImage image = image_of(with_entry(plain_cartridge(0x200, 0x100), {0x2E, 0x00, 0x00, 0x12}));
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    EXPECT_EQ(image.bytes[3], 0x12);
}

TEST(MultiromPatch, ASecondPatchLandsDirectlyBehindTheFirst)
{
    // After the first record, which covers 0x104 to 0x127, the 0xFF run begins at 0x128, so the
    // second record lands there and the entry branch points to it.
    RomImage image = image_of(plain_cartridge(0x200, 0x101));
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    EXPECT_TRUE(has_multirom_record_at(image, 0x104));
    EXPECT_TRUE(has_multirom_record_at(image, 0x104 + MULTIROM_RECORD_SIZE));
    EXPECT_EQ(entry_branch_target(image), 0x104 + MULTIROM_RECORD_SIZE);
}

TEST(MultiromPatch, IntroRemovalBlanksARecordAtOffset8OrBeyond)
{
    // The entry now targets 0x104, which is at least 8, so intro removal writes back PLAIN and
    // fills from 0x104 with 0xFF, which gives exactly the original bytes.
    const Bytes original = plain_cartridge(0x200, 0x101);
    RomImage image = image_of(original);
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    ASSERT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_DONE);
    EXPECT_EQ(image.bytes, original);
}

TEST(MultiromPatch, IntroRemovalLeavesARecordAt4AndRestoresOnlyTheEntryWord)
{
    // The entry field FF FF FF is read unsigned as 0x4000004, past the end, so intro removal
    // changes only the entry word and the record at 4 survives.
    RomImage image = image_of(plain_cartridge(0x40, 4));
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    ASSERT_EQ(remove_intro_from_image(image, 0xFF), IMAGE_DONE);
    EXPECT_EQ(slice(image, 0, 4), PLAIN);
    EXPECT_TRUE(has_multirom_record_at(image, 4));
}

TEST(HasMultiromRecordAt, RejectsNearMissesAndOutOfRangeOffsets)
{
    RomImage image = image_of(plain_cartridge(0x200, 0x100));
    ASSERT_EQ(multirom_patch_image(image), IMAGE_DONE);
    // 0xFC is one word before the record, -4 is negative, and 0x200 - 32 leaves fewer than 36
    // bytes.
    EXPECT_FALSE(has_multirom_record_at(image, 0xFC));
    EXPECT_FALSE(has_multirom_record_at(image, -4));
    EXPECT_FALSE(has_multirom_record_at(image, 0x200 - 32));
    // Changing the last byte of the record's trailing branch from 0xEA to 0xEB is enough to make
    // the check fail.
    image.bytes[0x100 + 35] = 0xEB;
    EXPECT_FALSE(has_multirom_record_at(image, 0x100));
}

}  // namespace

// The largest record offset an entry branch at 0 can reach: 8 + 4 * 0x7FFFFF.
constexpr std::int32_t FARTHEST_REACHABLE_RECORD = 0x2000004;
// One record plus the final byte that a record must not cover.
constexpr std::int32_t ROOM_AFTER_RECORD = MULTIROM_RECORD_SIZE + 1;

// Data up to `tail_start`, then 0xFF with room for exactly one record. The
// file version is sparse, so images past 32 MiB cost no disk space.
Bytes image_with_tail_at(std::int32_t tail_start)
{
    // The image is tail_start + 37 bytes, the PLAIN entry word, then zeros up to the tail and 0xFF
    // from there on.
    Bytes bytes(static_cast<std::size_t>(tail_start + ROOM_AFTER_RECORD), 0x00);
    std::copy(PLAIN.begin(), PLAIN.end(), bytes.begin());
    std::fill(bytes.begin() + tail_start, bytes.end(), 0xFF);
    return bytes;
}

TEST(MultiromPatch, RefusesARecordBeyondTheReachOfABranch)
{
    const struct {
        std::int32_t tail_start;
        bool patched;
    } cases[] = {
        {0x2000000 - 40, true},  // the last word-aligned room in a 32 MiB cartridge
        {FARTHEST_REACHABLE_RECORD, true},
        {FARTHEST_REACHABLE_RECORD + 1, false},  // aligns past the reach
        {FARTHEST_REACHABLE_RECORD + ARM_WORD_SIZE, false},
        {40 << 20, false},  // its branch would point 28 MiB backwards
        {80 << 20, false},  // its offset field would wrap to a small number
    };
    for (const auto& c : cases) {
        RomImage image = image_of(image_with_tail_at(c.tail_start));
        const Bytes before = image.bytes;
        const ImageResult result = multirom_patch_image(image);
        EXPECT_EQ(result, c.patched ? IMAGE_DONE : IMAGE_REFUSED) << std::hex << c.tail_start;
        if (!c.patched) {
            // EXPECT_TRUE on == avoids printing both multi-megabyte byte vectors on failure, which
            // EXPECT_EQ would do.
            EXPECT_TRUE(image.bytes == before) << std::hex << c.tail_start;
            continue;
        }
        const std::int32_t record = entry_branch_target(image);
        // The record sits at the tail start rounded up to a multiple of 4.
        EXPECT_EQ(record, (c.tail_start + (ARM_WORD_SIZE - 1)) & ~(ARM_WORD_SIZE - 1));
        EXPECT_TRUE(has_multirom_record_at(image, record)) << std::hex << c.tail_start;
    }
}

TEST(MultiromPatch, ASparseFilePastTheReachIsRefusedAndLeftAsItWas)
{
    TemporaryFolder folder;
    const std::string path = folder.file("big.gba");
    for (const std::int32_t tail_start : {FARTHEST_REACHABLE_RECORD, FARTHEST_REACHABLE_RECORD + ARM_WORD_SIZE}) {
        write_bytes(path, PLAIN);
        // truncate extends the four-byte file with a hole up to tail_start, and the appended 37
        // bytes of 0xFF make the tail.
        ASSERT_EQ(truncate(path.c_str(), tail_start), 0);
        {
            std::FILE* file = std::fopen(path.c_str(), "ab");
            ASSERT_NE(file, nullptr);
            const Bytes tail(ROOM_AFTER_RECORD, 0xFF);
            std::fwrite(tail.data(), 1, tail.size(), file);
            std::fclose(file);
        }
        // FARTHEST_REACHABLE_RECORD + 4 is word-aligned but one word past the reach of the entry
        // branch.
        const bool reachable = tail_start == FARTHEST_REACHABLE_RECORD;
        EXPECT_EQ(multirom_patch(path.c_str(), path.c_str()), reachable ? IMAGE_DONE : IMAGE_REFUSED);
        RomImage image;
        ASSERT_EQ(load_image(path.c_str(), image), IMAGE_DONE);
        // A record appears at the tail start only in the reachable case; the refused file reloads
        // without one.
        EXPECT_EQ(has_multirom_record_at(image, tail_start), reachable);
    }
}
