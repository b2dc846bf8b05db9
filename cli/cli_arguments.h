// What the user asked the command line to do, read from its arguments alone.
// Nothing here touches a file, so a bad command line can never change one.
#pragma once

#include <string>
#include <vector>

#include "image_commands.h"
#include "program_arguments.h"

// sysexits.h's EX_USAGE: the command line itself was wrong.
constexpr int EXIT_BAD_USAGE = 64;
constexpr int EXIT_ALL_DONE = 0;

constexpr char DEFAULT_BACKUP_SUFFIX[] = ".bak";

enum CliAction {
    ACTION_RUN_COMMAND,  // one of the three image commands on each file
    ACTION_INFO,         // read-only report on each file
    ACTION_HELP,
    ACTION_VERSION,
};

struct CliRequest {
    CliAction action = ACTION_HELP;
    ImageCommand command = COMMAND_REMOVE_INTRO;  // for ACTION_RUN_COMMAND
    std::vector<ProgramArgument> files;
    bool has_output = false;  // -o: the one result goes there, or into that folder
    ProgramArgument output;
    bool has_output_dir = false;  // -d: each result goes into this folder
    ProgramArgument output_dir;
    bool backup = false;  // -b: keep the old bytes of a file changed in place
    std::string backup_suffix = DEFAULT_BACKUP_SUFFIX;
    bool dry_run = false;    // -n
    bool force = false;      // -f: edit files that are not cartridge images too
    bool recursive = false;  // -r: a folder stands for the images under it
    bool quiet = false;      // -q: only failures and the summary
    bool json = false;       // info --json
};

enum ParseResult {
    PARSE_OK,
    PARSE_BAD_USAGE,
};

// Reads the arguments after the program name. On PARSE_BAD_USAGE `problem`
// says briefly what was wrong and `request` must not be acted on.
ParseResult parse_arguments(const std::vector<ProgramArgument>& arguments, CliRequest& request,
                            std::string& problem);
// The same for arguments that all came through exactly.
ParseResult parse_arguments(const std::vector<std::string>& arguments, CliRequest& request, std::string& problem);

// The synopsis printed under a usage error.
const char* usage_text();
// The full help: the synopsis, every command, every option and the exit codes.
std::string help_text();
