// What the user asked the command line to do, read from its arguments alone.
// Nothing here touches a file, so a bad command line can never change one.
#pragma once

#include <string>
#include <vector>

#include "image_commands.h"

// sysexits.h's EX_USAGE: the command line itself was wrong.
constexpr int EXIT_BAD_USAGE = 64;
constexpr int EXIT_ALL_DONE = 0;

enum CliAction {
    ACTION_RUN_COMMAND,  // one of the three image commands on each file
    ACTION_INFO,         // read-only report on each file
    ACTION_HELP,
    ACTION_VERSION,
};

struct CliRequest {
    CliAction action = ACTION_HELP;
    ImageCommand command = COMMAND_REMOVE_INTRO;  // for ACTION_RUN_COMMAND
    std::vector<std::string> files;
    bool has_output = false;  // -o given: one input, written to output_path
    std::string output_path;
    bool json = false;  // info --json
};

enum ParseResult {
    PARSE_OK,
    PARSE_BAD_USAGE,
};

// Reads the arguments after the program name. On PARSE_BAD_USAGE `problem`
// says briefly what was wrong and `request` must not be acted on.
ParseResult parse_arguments(const std::vector<std::string>& arguments, CliRequest& request, std::string& problem);

// The synopsis printed under a usage error.
const char* usage_text();
// The full help: the synopsis and what each command does.
std::string help_text();
