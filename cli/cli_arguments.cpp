#include "cli_arguments.h"

#include <array>

namespace {

constexpr char OUTPUT_OPTION[] = "-o";
constexpr char JSON_OPTION[] = "--json";
constexpr char HELP_OPTION[] = "--help";
constexpr char SHORT_HELP_OPTION[] = "-h";
constexpr char VERSION_OPTION[] = "--version";
constexpr char END_OF_OPTIONS[] = "--";
constexpr char INFO_COMMAND[] = "info";

struct CommandName {
    const char* name;
    ImageCommand command;
};

const std::array<CommandName, IMAGE_COMMAND_COUNT> COMMAND_NAMES = {{
    {"remove-intro", COMMAND_REMOVE_INTRO},
    {"trim-ffs", COMMAND_TRIM_FFS},
    {"multirom", COMMAND_MULTIROM_PATCH},
}};

bool is_help(const std::string& argument)
{
    return argument == HELP_OPTION || argument == SHORT_HELP_OPTION;
}

// "-" alone is an ordinary file name; anything else with a leading dash is an
// option.
bool looks_like_option(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

ParseResult bad_usage(std::string& problem, const std::string& what)
{
    problem = what;
    return PARSE_BAD_USAGE;
}

ParseResult read_action(const std::string& first, CliRequest& request, std::string& problem)
{
    if (is_help(first)) {
        request.action = ACTION_HELP;
        return PARSE_OK;
    }
    if (first == VERSION_OPTION) {
        request.action = ACTION_VERSION;
        return PARSE_OK;
    }
    if (first == INFO_COMMAND) {
        request.action = ACTION_INFO;
        return PARSE_OK;
    }
    for (const CommandName& entry : COMMAND_NAMES) {
        if (first == entry.name) {
            request.action = ACTION_RUN_COMMAND;
            request.command = entry.command;
            return PARSE_OK;
        }
    }
    return bad_usage(problem, (looks_like_option(first) ? "unknown option '" : "unknown command '") + first + "'");
}

// Reads what follows the command word: file names and the options that fit
// the command, in any order.
ParseResult read_operands(const std::vector<std::string>& arguments, CliRequest& request, std::string& problem)
{
    bool options_ended = false;
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (options_ended || !looks_like_option(argument)) {
            request.files.push_back(argument);
        } else if (argument == END_OF_OPTIONS) {
            options_ended = true;
        } else if (is_help(argument)) {
            request.action = ACTION_HELP;
            return PARSE_OK;
        } else if (argument == OUTPUT_OPTION && request.action == ACTION_RUN_COMMAND) {
            if (request.has_output) {
                return bad_usage(problem, "-o given more than once");
            }
            if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
                return bad_usage(problem, "-o needs an output file name");
            }
            request.has_output = true;
            request.output_path = arguments[++at];
        } else if (argument == JSON_OPTION && request.action == ACTION_INFO) {
            request.json = true;
        } else {
            return bad_usage(problem, "unknown option '" + argument + "' for '" + arguments[0] + "'");
        }
    }
    if (request.files.empty()) {
        return bad_usage(problem, "no file given");
    }
    if (request.has_output && request.files.size() != 1) {
        return bad_usage(problem, "-o takes exactly one input file");
    }
    return PARSE_OK;
}

}  // namespace

ParseResult parse_arguments(const std::vector<std::string>& arguments, CliRequest& request, std::string& problem)
{
    request = CliRequest{};
    problem.clear();
    if (arguments.empty()) {
        return bad_usage(problem, "no command given");
    }
    const ParseResult action = read_action(arguments[0], request, problem);
    if (action != PARSE_OK) {
        return action;
    }
    if (request.action == ACTION_HELP || request.action == ACTION_VERSION) {
        if (arguments.size() > 1) {
            return bad_usage(problem, "'" + arguments[0] + "' takes no arguments");
        }
        return PARSE_OK;
    }
    return read_operands(arguments, request, problem);
}

const char* usage_text()
{
    return "usage: cartpatch-cli remove-intro|trim-ffs|multirom FILE... [-o OUTPUT]\n"
           "       cartpatch-cli info [--json] FILE...\n"
           "       cartpatch-cli --help | --version\n";
}

std::string help_text()
{
    return std::string("cartpatch-cli: edits Game Boy Advance cartridge images (.gba, .agb, .bin).\n\n") +
           usage_text() +
           "\n"
           "  remove-intro  point the entry branch back at the game and blank the intro with 0xFF\n"
           "  trim-ffs      turn the trailing 0xFF bytes into 0x00\n"
           "  multirom      place a routine that clears the 32 KiB work RAM in the trailing\n"
           "                0xFF bytes and make the cartridge run it first\n"
           "  info          show the size, entry branch, intro, 0xFF tail and multi-ROM room\n"
           "                of each file; --json for scripts. Changes nothing.\n"
           "\n"
           "Without -o each FILE is changed in place; with -o the one FILE is read and\n"
           "the result written to OUTPUT. Every image keeps its size. Each file gets one\n"
           "line: on standard output when it succeeded, on standard error otherwise.\n"
           "\n"
           "Exit status: 0 when every file succeeded; otherwise the first failure's code:\n"
           "  1 the input cannot be opened, 2 nothing to do or no room,\n"
           "  3 the input cannot be read whole, 4 the output cannot be written;\n"
           "  64 for a wrong command line, in which case no file is touched.\n";
}
