// The whole command line between its arguments and its two output streams:
// what main() runs. Reads and writes image files through the core.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the command line for the arguments after the program name and returns
// the exit code: 0, the first failing file's ImageResult (1 to 4), or
// EXIT_BAD_USAGE with no file touched.
int run_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
