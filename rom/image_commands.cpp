/*
 * Binds each ImageCommand to one row of a compile-time table holding its edit, its message for
 * each ImageResult and its command-line words. Every lookup uses the enum value as the row index,
 * so the table's order must match the enum, which the static_asserts check at build time.
 * run_image_command_on passes the row's edit to run_image_transaction, and edit_image_for applies
 * it to an image already in memory.
 */
#include "image_commands.h"

#include <cstring>
#include <iterator>

#include "rom_operations.h"

namespace {

constexpr char INVALID_INPUT[] = "Invalid input filename!";
constexpr char READ_FAILED[] = "Could not read the input file!";
constexpr char WRITE_FAILED[] = "Could not write the output file!";

struct CommandEntry {
    ImageCommand command;  // the row's own command: rows stand in enum order
    ImageResult (*edit)(RomImage& image);
    const char* texts[IMAGE_RESULT_COUNT];  // indexed by ImageResult
    CommandLineWords command_line;
};

// Fixes the fill byte, so that intro removal fits the one-argument edit pointer that every row
// stores.
ImageResult remove_intro_filling_erased(RomImage& image)
{
    return remove_intro_from_image(image, INTRO_FILL_BYTE);
}

// Each texts array follows ImageResult order: done, bad input, refused, read failed, write failed.
// Only the done and refused messages differ between commands.
constexpr CommandEntry COMMANDS[] = {
    {COMMAND_REMOVE_INTRO,
     remove_intro_filling_erased,
     {"Intro removed successfully!", INVALID_INPUT, "There is no intro!", READ_FAILED, WRITE_FAILED},
     {"remove-intro", "the intro would be removed", true, nullptr, nullptr}},
    {COMMAND_TRIM_FFS,
     trim_ffs_in_image,
     {"FF's trimmed successfully!", INVALID_INPUT, "There are no FF's!", READ_FAILED, WRITE_FAILED},
     {"trim-ffs", "the FF's would be trimmed", true, nullptr, nullptr}},
    {COMMAND_MULTIROM_PATCH,
     multirom_patch_image,
     {"Multi-ROM patched successfully!", INVALID_INPUT, "There is not enough space to Multi-ROM patch this file!",
      READ_FAILED, WRITE_FAILED},
     {"multirom", "it would be Multi-ROM patched", false, "already Multi-ROM patched", is_multirom_patched}},
};

// A row left out or added, out of order or with a word missing would otherwise
// build and only show when the user met it.
static_assert(std::size(COMMANDS) == IMAGE_COMMAND_COUNT, "one row for every command");

// Walks every index and checks that row `at` carries command `at`, so entry_for may index by the
// enum directly.
constexpr bool every_row_complete()
{
    for (int at = 0; at < IMAGE_COMMAND_COUNT; ++at) {
        const CommandEntry& row = COMMANDS[at];
        // Function addresses are not compile-time constants under every
        // build (the sanitizers move them), so only the words are checked.
        if (row.command != at || row.command_line.name == nullptr || row.command_line.would_change == nullptr) {
            return false;
        }
        for (const char* text : row.texts) {
            if (text == nullptr) {
                return false;
            }
        }
    }
    return true;
}
static_assert(every_row_complete(), "every row in its command's place, with all its words");

// The command must be one of the three real commands, because its value is used unchecked as the
// index.
const CommandEntry& entry_for(ImageCommand command)
{
    return COMMANDS[static_cast<std::size_t>(command)];
}

}  // namespace

ImageResult run_image_command_on(ImageCommand command, const char* input_path, const char* output_path,
                                 ImageFailure* failure, const TransactionOptions& options)
{
    return run_image_transaction(input_path, output_path, entry_for(command).edit, failure, options);
}

ImageResult edit_image_for(ImageCommand command, RomImage& image)
{
    return entry_for(command).edit(image);
}

const char* image_result_text(ImageCommand command, ImageResult result)
{
    // ImageResult is a plain int32 enum, so any number can arrive here. For example, 5 or -1
    // returns null instead of reading outside texts.
    if (result < 0 || result >= IMAGE_RESULT_COUNT) {
        return nullptr;
    }
    return entry_for(command).texts[static_cast<std::size_t>(result)];
}

const CommandLineWords& command_line_words(ImageCommand command)
{
    return entry_for(command).command_line;
}

// A linear search with exact, case-sensitive strcmp. When no name matches, `command` is left as it
// was.
bool image_command_named(const char* name, ImageCommand& command)
{
    for (const CommandEntry& row : COMMANDS) {
        if (std::strcmp(row.command_line.name, name) == 0) {
            command = row.command;
            return true;
        }
    }
    return false;
}
