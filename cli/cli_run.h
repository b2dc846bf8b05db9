// The whole command line between its arguments and its two output streams:
// what main() runs. Reads and writes image files through the core.
#pragma once

#include <string>
#include <vector>

#include "program_arguments.h"
#include "text_output.h"

// Runs the command line for the arguments after the program name and returns
// the exit code: 0, the highest failed file's code (1 to 4), or
// EXIT_BAD_USAGE with no file touched.
int run_cli(const std::vector<ProgramArgument>& arguments, TextOutput& out, TextOutput& err);
