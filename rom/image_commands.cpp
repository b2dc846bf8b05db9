#include "image_commands.h"

#include <array>

#include "rom_operations.h"

namespace {

constexpr char INVALID_INPUT[] = "Invalid input filename!";
constexpr char READ_FAILED[] = "Could not read the input file!";
constexpr char WRITE_FAILED[] = "Could not write the output file!";

using ResultTexts = std::array<const char*, IMAGE_RESULT_COUNT>;

struct CommandEntry {
    ImageResult (*run)(const char* input_path, const char* output_path);
    ResultTexts texts;  // indexed by ImageResult
};

ImageResult remove_intro_filling_erased(const char* input_path, const char* output_path)
{
    return remove_intro(input_path, output_path, INTRO_FILL_BYTE);
}

const std::array<CommandEntry, IMAGE_COMMAND_COUNT> COMMANDS = {{
    {remove_intro_filling_erased,
     {"Intro removed successfully!", INVALID_INPUT, "There is no intro!", READ_FAILED, WRITE_FAILED}},
    {trim_ffs, {"FF's trimmed successfully!", INVALID_INPUT, "There are no FF's!", READ_FAILED, WRITE_FAILED}},
    {multirom_patch,
     {"Multi-ROM patched successfully!", INVALID_INPUT, "There is not enough space to Multi-ROM patch this file!",
      READ_FAILED, WRITE_FAILED}},
}};

}  // namespace

ImageResult run_image_command_on(ImageCommand command, const char* input_path, const char* output_path)
{
    return COMMANDS[static_cast<std::size_t>(command)].run(input_path, output_path);
}

const char* image_result_text(ImageCommand command, ImageResult result)
{
    if (result < 0 || result >= IMAGE_RESULT_COUNT) {
        return nullptr;
    }
    return COMMANDS[static_cast<std::size_t>(command)].texts[static_cast<std::size_t>(result)];
}
