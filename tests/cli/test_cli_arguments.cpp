#include "cli_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

TEST(ParseArguments, ReadsEachWellFormedCommandLine)
{
    const struct {
        Arguments arguments;
        CliAction action;
        ImageCommand command;
        std::vector<std::string> files;
        const char* output;  // null: in place
        bool json;
    } cases[] = {
        {{"remove-intro", "a.gba"}, ACTION_RUN_COMMAND, COMMAND_REMOVE_INTRO, {"a.gba"}, nullptr, false},
        {{"trim-ffs", "a.gba", "b.gba", "c.gba"}, ACTION_RUN_COMMAND, COMMAND_TRIM_FFS, {"a.gba", "b.gba", "c.gba"},
         nullptr, false},
        {{"multirom", "a.gba", "-o", "out.gba"}, ACTION_RUN_COMMAND, COMMAND_MULTIROM_PATCH, {"a.gba"}, "out.gba",
         false},
        {{"multirom", "-o", "out.gba", "a.gba"}, ACTION_RUN_COMMAND, COMMAND_MULTIROM_PATCH, {"a.gba"}, "out.gba",
         false},
        // After "--" everything is a file, even what looks like an option.
        {{"trim-ffs", "--", "-o", "--json"}, ACTION_RUN_COMMAND, COMMAND_TRIM_FFS, {"-o", "--json"}, nullptr, false},
        {{"trim-ffs", "-"}, ACTION_RUN_COMMAND, COMMAND_TRIM_FFS, {"-"}, nullptr, false},
        {{"info", "a.gba", "b.gba"}, ACTION_INFO, COMMAND_REMOVE_INTRO, {"a.gba", "b.gba"}, nullptr, false},
        {{"info", "a.gba", "--json"}, ACTION_INFO, COMMAND_REMOVE_INTRO, {"a.gba"}, nullptr, true},
        {{"--help"}, ACTION_HELP, COMMAND_REMOVE_INTRO, {}, nullptr, false},
        {{"-h"}, ACTION_HELP, COMMAND_REMOVE_INTRO, {}, nullptr, false},
        {{"trim-ffs", "a.gba", "--help"}, ACTION_HELP, COMMAND_TRIM_FFS, {"a.gba"}, nullptr, false},
        {{"--version"}, ACTION_VERSION, COMMAND_REMOVE_INTRO, {}, nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string line = ::testing::PrintToString(c.arguments);
        CliRequest request;
        std::string problem;
        ASSERT_EQ(parse_arguments(c.arguments, request, problem), PARSE_OK) << line << ": " << problem;
        EXPECT_EQ(request.action, c.action) << line;
        if (c.action == ACTION_HELP || c.action == ACTION_VERSION) {
            continue;
        }
        EXPECT_EQ(request.command, c.command) << line;
        EXPECT_EQ(request.files, c.files) << line;
        EXPECT_EQ(request.has_output, c.output != nullptr) << line;
        EXPECT_EQ(request.output_path, c.output != nullptr ? c.output : "") << line;
        EXPECT_EQ(request.json, c.json) << line;
    }
}

TEST(ParseArguments, RefusesEveryMalformedCommandLineWithAReason)
{
    const struct {
        Arguments arguments;
        const char* problem;
    } cases[] = {
        {{}, "no command given"},
        {{"patch", "a.gba"}, "unknown command 'patch'"},
        {{"Trim-FFs", "a.gba"}, "unknown command 'Trim-FFs'"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"trim-ffs"}, "no file given"},
        {{"info", "--json"}, "no file given"},
        {{"trim-ffs", "--"}, "no file given"},
        {{"trim-ffs", "a.gba", "b.gba", "-o", "out.gba"}, "-o takes exactly one input file"},
        {{"trim-ffs", "-o", "out.gba"}, "no file given"},
        {{"trim-ffs", "a.gba", "-o"}, "-o needs an output file name"},
        {{"trim-ffs", "a.gba", "-o", ""}, "-o needs an output file name"},
        {{"trim-ffs", "a.gba", "-o", "x", "-o", "y"}, "-o given more than once"},
        {{"trim-ffs", "a.gba", "--json"}, "unknown option '--json' for 'trim-ffs'"},
        {{"info", "a.gba", "-o", "x"}, "unknown option '-o' for 'info'"},
        {{"multirom", "-x", "a.gba"}, "unknown option '-x' for 'multirom'"},
        {{"--version", "a.gba"}, "'--version' takes no arguments"},
        {{"--help", "trim-ffs"}, "'--help' takes no arguments"},
    };
    for (const auto& c : cases) {
        CliRequest request;
        std::string problem;
        EXPECT_EQ(parse_arguments(c.arguments, request, problem), PARSE_BAD_USAGE)
            << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(problem, c.problem) << ::testing::PrintToString(c.arguments);
    }
}

}  // namespace
