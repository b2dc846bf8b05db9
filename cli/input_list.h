// The files a run works on, from the FILE arguments: folders opened up under
// -r, and every file named twice, by any spelling, kept once.
#pragma once

#include <string>
#include <vector>

#include "file_access.h"
#include "program_arguments.h"

struct RunInput {
    ProgramArgument name;
    bool exists = false;  // `state` names the file; false for a missing one
    FileState state;
    // A folder that -r could not list; the input fails with this reason.
    bool unlisted = false;
    ImageFailure listing_failure;
};

// With `recursive`, a folder stands for its image files in the order of their
// paths compared byte by byte; other names stand for themselves, in the order
// given. A file that appeared before, by identity or by the same text, is left out.
std::vector<RunInput> collect_inputs(const std::vector<ProgramArgument>& arguments, bool recursive);

// False, with the reason in `failure`, for an input that is not to be opened
// at all: a folder -r could not list, or a name the system could not pass on
// exactly, which could name another file.
bool input_can_be_opened(const RunInput& input, ImageFailure& failure);

// Whether any input of the run is the file `state` describes.
bool is_an_input(const std::vector<RunInput>& inputs, const FileState& state);
