// The three image commands as the user meets them: the operation each runs,
// the words that report each of its results, and the command line's name and
// extra words for it. The window and the command line both speak from this
// one table.
#pragma once

#include "image_transaction.h"

enum ImageCommand {
    COMMAND_REMOVE_INTRO,
    COMMAND_TRIM_FFS,
    COMMAND_MULTIROM_PATCH,
    IMAGE_COMMAND_COUNT,
};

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

// What the command line adds to each command.
struct CommandLineWords {
    const char* name;          // the command word, e.g. "trim-ffs"
    const char* would_change;  // a dry run's words for an image it would change
    // Whether the command's refusal means "nothing to do" rather than "cannot".
    bool refusal_is_nothing_to_do;
    // Words for an image that already holds the command's change, and the test
    // for it; both null when the command has no such state.
    const char* already_done;
    bool (*is_done)(const RomImage& image);
};

const CommandLineWords& command_line_words(ImageCommand command);

// The command whose command-line name is `name`; false when there is none.
bool image_command_named(const char* name, ImageCommand& command);
