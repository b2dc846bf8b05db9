// The three image commands over a batch of files: each file is checked,
// edited and written on its own, and ends changed, skipped or failed.
#pragma once

#include "cli_arguments.h"
#include "text_output.h"

// Runs request.command on every file of the request and returns the exit
// status: 0, the highest failed file's code, or EXIT_BAD_USAGE (before any
// file is touched) for -o with several inputs that is not a folder.
int run_image_commands(const CliRequest& request, TextOutput& out, TextOutput& err);
