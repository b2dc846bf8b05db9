/*
 * Parses the arguments, then answers help and version itself and hands info and the image commands
 * to their own runners. A parse failure returns EXIT_BAD_USAGE before any file is read.
 */
#include "cli_run.h"

#include "cli_arguments.h"
#include "command_run.h"
#include "file_report.h"
#include "info_run.h"

#ifndef CARTPATCH_VERSION
#error "the build defines CARTPATCH_VERSION as the project's version"
#endif

int run_cli(const std::vector<ProgramArgument>& arguments, TextOutput& out, TextOutput& err)
{
    CliRequest request;
    std::string problem;
    if (parse_arguments(arguments, request, problem) != PARSE_OK) {
        // The problem passes through shown_name, so control characters in an argument are escaped
        // before they reach the terminal.
        err.write(std::string(PROGRAM_NAME) + ": " + shown_name(problem) + "\n" + usage_text());
        return EXIT_BAD_USAGE;
    }
    switch (request.action) {
    case ACTION_HELP: out.write(help_text()); return EXIT_ALL_DONE;
    case ACTION_VERSION:
        out.write(std::string(PROGRAM_NAME) + " " + CARTPATCH_VERSION + "\nLicense: " + CARTPATCH_LICENSE + "\n");
        return EXIT_ALL_DONE;
    case ACTION_INFO: return run_info(request, out, err);
    case ACTION_RUN_COMMAND: break;
    }
    return run_image_commands(request, out, err);
}
