// The three image commands as the user meets them: the operation each runs and
// the words that report each of its results. The window and the command line
// both speak from this one table.
#pragma once

#include "image_transaction.h"

enum ImageCommand {
    COMMAND_REMOVE_INTRO,
    COMMAND_TRIM_FFS,
    COMMAND_MULTIROM_PATCH,
};

constexpr int IMAGE_COMMAND_COUNT = 3;

// Runs the command's operation on the two paths; intro removal fills with
// INTRO_FILL_BYTE, as the window's button does. `failure` and `options` are
// those of run_image_transaction.
ImageResult run_image_command_on(ImageCommand command, const char* input_path, const char* output_path,
                                 ImageFailure* failure = nullptr, const TransactionOptions& options = {});

// The command's change alone, on an image in memory: IMAGE_DONE or
// IMAGE_REFUSED.
ImageResult edit_image_for(ImageCommand command, RomImage& image);

// The message for a command's result, or null for a value that is no result.
const char* image_result_text(ImageCommand command, ImageResult result);
