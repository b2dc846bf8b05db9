#include "image_commands.h"

#include <array>

#include "rom_operations.h"

namespace {

constexpr char INVALID_INPUT[] = "Invalid input filename!";
constexpr char READ_FAILED[] = "Could not read the input file!";
constexpr char WRITE_FAILED[] = "Could not write the output file!";

using ResultTexts = std::array<const char*, IMAGE_RESULT_COUNT>;

struct CommandEntry {
    ImageResult (*edit)(RomImage& image);
    ResultTexts texts;  // indexed by ImageResult
};

ImageResult remove_intro_filling_erased(RomImage& image)
{
    return remove_intro_from_image(image, INTRO_FILL_BYTE);
}

const std::array<CommandEntry, IMAGE_COMMAND_COUNT> COMMANDS = {{
    {remove_intro_filling_erased,
     {"Intro removed successfully!", INVALID_INPUT, "There is no intro!", READ_FAILED, WRITE_FAILED}},
    {trim_ffs_in_image, {"FF's trimmed successfully!", INVALID_INPUT, "There are no FF's!", READ_FAILED, WRITE_FAILED}},
    {multirom_patch_image,
     {"Multi-ROM patched successfully!", INVALID_INPUT, "There is not enough space to Multi-ROM patch this file!",
      READ_FAILED, WRITE_FAILED}},
}};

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
    if (result < 0 || result >= IMAGE_RESULT_COUNT) {
        return nullptr;
    }
    return entry_for(command).texts[static_cast<std::size_t>(result)];
}
