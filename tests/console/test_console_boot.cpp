// The test cartridges, patched by cartpatch's own operations, run on an
// emulated console: the patched games must still start, and the multi-ROM
// routine must really clear internal work RAM and come back to the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_harness.h"
#include "console_layout.h"
#include "rom_operations.h"
#include "test_files.h"

namespace {

using Operation = ImageResult (*)(const char* input_path, const char* output_path);

ImageResult remove_intro_as_the_window_does(const char* input_path, const char* output_path)
{
    return remove_intro(input_path, output_path, INTRO_FILL_BYTE);
}

// Runs the operations one after another, each on the file the previous one
// wrote, and returns the last file's bytes.
Bytes apply_in_turn(const Bytes& cartridge, const std::vector<Operation>& operations)
{
    TemporaryFolder folder;
    std::string input = folder.file("step0.gba");
    write_bytes(input, cartridge);
    for (std::size_t step = 1; step <= operations.size(); ++step) {
        const std::string output = folder.file("step" + std::to_string(step) + ".gba");
        const ImageResult result = operations[step - 1](input.c_str(), output.c_str());
        EXPECT_EQ(result, IMAGE_DONE) << "operation " << step;
        input = output;
    }
    return read_bytes(input);
}

Bytes game_cartridge()
{
    return read_bytes(GAME_CARTRIDGE_PATH);
}

Bytes intro_cartridge()
{
    return read_bytes(INTRO_CARTRIDGE_PATH);
}

std::int32_t record_offset_after_patch(const Bytes& cartridge)
{
    return find_multirom_record_room(RomImage{cartridge});
}

void write_word(Bytes& image, std::int32_t offset, std::uint32_t word)
{
    for (int byte = 0; byte < ARM_WORD_SIZE; ++byte) {
        image[static_cast<std::size_t>(offset + byte)] = static_cast<std::uint8_t>(word >> (8 * byte));
    }
}

// An unconditional ARM branch from `from` to `to`, both file offsets.
std::uint32_t branch_word(std::int32_t from, std::int32_t to)
{
    const BranchOffsetField field = encode_branch_offset(from, to);
    return std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8 | std::uint32_t{field[2]} << 16 |
           std::uint32_t{ARM_BRANCH_ALWAYS} << 24;
}

::testing::AssertionResult ran_to_its_second_start(const ConsoleOutcome& outcome)
{
    if (outcome.result != CONSOLE_RAN) {
        return ::testing::AssertionFailure() << "the console did not run the image (" << outcome.result << ")";
    }
    if (!outcome.reached_second_start) {
        return ::testing::AssertionFailure()
               << "the game did not reach its second start in " << outcome.frames_run << " frames"
               << (outcome.started_once ? " (it started once)" : " (it never started)")
               << (outcome.out_of_time ? ", out of time" : "");
    }
    if (!outcome.ran_from_cartridge) {
        return ::testing::AssertionFailure() << "the game did not run from the cartridge";
    }
    return ::testing::AssertionSuccess();
}

bool all_erased(const Bytes& image, std::size_t from)
{
    return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(),
                       [](std::uint8_t byte) { return byte == ERASED_BYTE; });
}

TEST(ConsoleCartridges, AreBuiltAsTheTestsExpect)
{
    const Bytes game = game_cartridge();
    ASSERT_EQ(game.size(), std::size_t{CARTRIDGE_SIZE});
    EXPECT_TRUE(std::equal(PLAIN_ENTRY_WORD.begin(), PLAIN_ENTRY_WORD.end(), game.begin()));
    EXPECT_GT(record_offset_after_patch(game), ROM_CODE_START);

    const Bytes intro = intro_cartridge();
    ASSERT_EQ(intro.size(), std::size_t{CARTRIDGE_SIZE});
    EXPECT_EQ(find_intro_start(RomImage{intro}), INTRO_OFFSET);
    EXPECT_TRUE(std::equal(game.begin() + ENTRY_WORD_SIZE, game.begin() + INTRO_OFFSET,
                           intro.begin() + ENTRY_WORD_SIZE))
        << "the intro cartridge must hold the same game";
}

// The emulator takes a file as a cartridge only by the entry branch's opcode
// byte and the header's fixed byte (or an all-zero logo); the harness must say
// so rather than report a run.
TEST(ConsoleHarness, ReportsAnImageTheConsoleDoesNotTake)
{
    Bytes image = game_cartridge();
    // Neither the fixed byte nor an all-zero logo.
    image[HEADER_FIXED_BYTE_OFFSET] = 0x00;
    image[ENTRY_WORD_SIZE] = 0x01;
    EXPECT_EQ(run_on_console(image).result, CONSOLE_NOT_A_CARTRIDGE);
}

// Without the patch nothing clears internal work RAM between the game's two
// starts: this is what makes the marker check able to fail.
TEST(ConsoleBoot, UnpatchedGameFindsItsMarkersOnItsSecondStart)
{
    const ConsoleOutcome outcome = run_on_console(game_cartridge());
    ASSERT_TRUE(ran_to_its_second_start(outcome));
    EXPECT_EQ(outcome.surviving_markers, std::uint32_t{ALL_MARKER_BITS});
    EXPECT_FALSE(outcome.intro_ran);
}

TEST(ConsoleBoot, MultiRomPatchedGameStartsWithInternalWorkRamCleared)
{
    const struct {
        const char* name;
        std::vector<Operation> operations;
    } cases[] = {
        {"patched once", {multirom_patch}},
        {"patched twice", {multirom_patch, multirom_patch}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConsoleOutcome outcome = run_on_console(apply_in_turn(game_cartridge(), c.operations));
        ASSERT_TRUE(ran_to_its_second_start(outcome));
        EXPECT_EQ(outcome.surviving_markers, 0u);
    }
}

// A record that does not come back exactly to the game's first instruction
// must show: the game never gets to its second start.
TEST(ConsoleBoot, MultiRomRecordWithAWrongReturnBranchDoesNotStartTheGame)
{
    const Bytes game = game_cartridge();
    const std::int32_t record = record_offset_after_patch(game);
    ASSERT_GE(record, 0);
    const std::int32_t return_branch = record + MULTIROM_RETURN_BRANCH;
    const struct {
        const char* name;
        std::int32_t target;
    } cases[] = {
        {"back to itself", return_branch},
        {"back to the start of the record", record},
        {"one word past the game's first instruction", ROM_CODE_START + ARM_WORD_SIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes patched = apply_in_turn(game, {multirom_patch});
        write_word(patched, return_branch, branch_word(return_branch, c.target));
        const ConsoleOutcome outcome = run_on_console(patched);
        ASSERT_EQ(outcome.result, CONSOLE_RAN);
        EXPECT_FALSE(outcome.reached_second_start);
        EXPECT_FALSE(outcome.out_of_time);
    }
}

TEST(ConsoleBoot, IntroRunsBeforeTheGame)
{
    const ConsoleOutcome outcome = run_on_console(intro_cartridge());
    ASSERT_TRUE(ran_to_its_second_start(outcome));
    EXPECT_TRUE(outcome.intro_ran);
    EXPECT_EQ(outcome.surviving_markers, std::uint32_t{ALL_MARKER_BITS});
}

TEST(ConsoleBoot, AfterIntroRemovalOnlyTheGameRuns)
{
    const Bytes cleaned = apply_in_turn(intro_cartridge(), {remove_intro_as_the_window_does});
    EXPECT_TRUE(all_erased(cleaned, INTRO_OFFSET));
    EXPECT_EQ(cleaned, game_cartridge());

    const ConsoleOutcome outcome = run_on_console(cleaned);
    ASSERT_TRUE(ran_to_its_second_start(outcome));
    EXPECT_FALSE(outcome.intro_ran);
    EXPECT_EQ(outcome.surviving_markers, std::uint32_t{ALL_MARKER_BITS});
}

TEST(ConsoleBoot, TrimmedGameStillStarts)
{
    const Bytes trimmed = apply_in_turn(game_cartridge(), {trim_ffs});
    ASSERT_FALSE(all_erased(trimmed, trimmed.size() - 1)) << "the tail was not trimmed";

    const ConsoleOutcome outcome = run_on_console(trimmed);
    ASSERT_TRUE(ran_to_its_second_start(outcome));
    EXPECT_EQ(outcome.surviving_markers, std::uint32_t{ALL_MARKER_BITS});
}

// Intro removal takes a multi-ROM record for an intro and blanks it: what is
// left is the plain game again.
TEST(ConsoleBoot, PatchedGameWhoseRecordWasRemovedStartsAsThePlainGame)
{
    const Bytes restored = apply_in_turn(game_cartridge(), {multirom_patch, remove_intro_as_the_window_does});
    EXPECT_EQ(restored, game_cartridge());

    const ConsoleOutcome outcome = run_on_console(restored);
    ASSERT_TRUE(ran_to_its_second_start(outcome));
    EXPECT_EQ(outcome.surviving_markers, std::uint32_t{ALL_MARKER_BITS});
}

}  // namespace
