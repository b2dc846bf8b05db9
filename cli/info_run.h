// `info`: the read-only report on each file, as text or as one JSON document.
#pragma once

#include "cli_arguments.h"
#include "text_output.h"

// Reports on every file of the request and returns 0 when each could be
// read, or the highest failed file's code.
int run_info(const CliRequest& request, TextOutput& out, TextOutput& err);
