/*
 * Checks the command layer. For every command and every result, image_result_text must return its
 * exact message, and values outside the result range must give null. run_image_command_on must
 * apply each command's own operation to real files, which is seen through one byte that only that
 * command changes.
 */
#include "image_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {

TEST(ImageResultText, EveryCommandAndResultHasItsOwnWords)
{
    const struct {
        ImageCommand command;
        const char* texts[IMAGE_RESULT_COUNT];
    } table[] = {
        {COMMAND_REMOVE_INTRO,
         {"Intro removed successfully!", "Invalid input filename!", "There is no intro!",
          "Could not read the input file!", "Could not write the output file!"}},
        {COMMAND_TRIM_FFS,
         {"FF's trimmed successfully!", "Invalid input filename!", "There are no FF's!",
          "Could not read the input file!", "Could not write the output file!"}},
        {COMMAND_MULTIROM_PATCH,
         {"Multi-ROM patched successfully!", "Invalid input filename!",
          "There is not enough space to Multi-ROM patch this file!", "Could not read the input file!",
          "Could not write the output file!"}},
    };
    for (const auto& row : table) {
        for (int result = 0; result < IMAGE_RESULT_COUNT; ++result) {
            // Every result from zero up to IMAGE_RESULT_COUNT must have text; -1 and
            // IMAGE_RESULT_COUNT itself must give null.
            const char* text = image_result_text(row.command, static_cast<ImageResult>(result));
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, row.texts[result]) << row.command << "/" << result;
        }
        EXPECT_EQ(image_result_text(row.command, static_cast<ImageResult>(-1)), nullptr);
        EXPECT_EQ(image_result_text(row.command, static_cast<ImageResult>(IMAGE_RESULT_COUNT)), nullptr);
    }
}

TEST(RunImageCommandOn, RunsEachCommandsOwnOperation)
{
    TemporaryFolder folder;
    const std::string input = folder.file("in.gba");
    const std::string output = folder.file("out.gba");
    Bytes intro_game = plain_cartridge(0x200, 0x180);
    intro_game[0] = 0x3F;  // intro at 0x104

    const struct {
        ImageCommand command;
        Bytes input;
        std::size_t changed_offset;
        std::uint8_t changed_to;
    } cases[] = {
        {COMMAND_REMOVE_INTRO, intro_game, 0x104, 0xFF},
        {COMMAND_TRIM_FFS, plain_cartridge(0x200, 0x180), 0x1FF, 0x00},
        {COMMAND_MULTIROM_PATCH, plain_cartridge(0x200, 0x180), 0x180, 0x03},
    };
    for (const auto& c : cases) {
        // Input and output paths are reused, so each case overwrites the previous case's files.
        write_bytes(input, c.input);
        ASSERT_EQ(run_image_command_on(c.command, input.c_str(), output.c_str()), IMAGE_DONE);
        EXPECT_EQ(read_bytes(output).at(c.changed_offset), c.changed_to) << c.command;
    }
}

}  // namespace
