/*
 * Checks parse_arguments against command lines given as strings: every form of each option, the
 * exact problem text for each malformed line, and that the exact flag of each argument reaches the
 * file, output and output-folder names. The parsed helper fails the test on any result other than
 * PARSE_OK but still returns the request, so the later checks run and report too. The remaining
 * tests cover the help text, the command-word hints of closest_word and the path helpers from
 * path_parts.h.
 */
#include "cli_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_parts.h"
#include "word_suggestion.h"

namespace {

using Arguments = std::vector<std::string>;

// Keeps only the text of each name, so whole lists compare with EXPECT_EQ against plain strings.
std::vector<std::string> texts(const std::vector<ProgramArgument>& arguments)
{
    std::vector<std::string> result;
    for (const ProgramArgument& argument : arguments) {
        result.push_back(argument.text);
    }
    return result;
}

CliRequest parsed(const Arguments& arguments)
{
    CliRequest request;
    std::string problem;
    EXPECT_EQ(parse_arguments(arguments, request, problem), PARSE_OK)
        << ::testing::PrintToString(arguments) << ": " << problem;
    return request;
}

TEST(ParseArguments, ReadsEveryOptionInEachOfItsForms)
{
    const struct {
        Arguments arguments;
        std::vector<std::string> files;
        const char* output;  // null: no -o
    } output_forms[] = {
        {{"multirom", "a.gba", "-o", "out.gba"}, {"a.gba"}, "out.gba"},
        {{"multirom", "-o", "out.gba", "a.gba"}, {"a.gba"}, "out.gba"},
        {{"multirom", "--output", "out.gba", "a.gba"}, {"a.gba"}, "out.gba"},
        {{"multirom", "a.gba", "--output=out.gba"}, {"a.gba"}, "out.gba"},
        {{"multirom", "-oout.gba", "a.gba"}, {"a.gba"}, "out.gba"},
        {{"multirom", "-nfo", "out.gba", "a.gba"}, {"a.gba"}, "out.gba"},
        // After "--" everything is a file, even what looks like an option.
        {{"trim-ffs", "a.gba", "--", "-o", "--json"}, {"a.gba", "-o", "--json"}, nullptr},
        {{"trim-ffs", "a.gba", "b.gba", "c.gba"}, {"a.gba", "b.gba", "c.gba"}, nullptr},
    };
    // -nfo bundles -n and -f with -o, whose value is then the next word; a joined -oout.gba takes
    // the rest of the same word instead.
    for (const auto& c : output_forms) {
        const CliRequest request = parsed(c.arguments);
        EXPECT_EQ(texts(request.files), c.files) << ::testing::PrintToString(c.arguments);
        // has_output alone tells whether -o was given; when it was not, the text is expected to be
        // empty.
        EXPECT_EQ(request.has_output, c.output != nullptr);
        EXPECT_EQ(request.output.text, c.output != nullptr ? c.output : "");
    }

    // The flags come before, between and after the file; a bare -b takes the default .bak suffix,
    // and -d takes the next word as the output folder.
    const CliRequest all = parsed({"trim-ffs", "-n", "a.gba", "--force", "-r", "--quiet", "-d", "out", "-b"});
    EXPECT_EQ(all.action, ACTION_RUN_COMMAND);
    EXPECT_EQ(all.command, COMMAND_TRIM_FFS);
    EXPECT_TRUE(all.dry_run && all.force && all.recursive && all.quiet && all.backup && all.has_output_dir);
    EXPECT_EQ(all.output_dir.text, "out");
    EXPECT_EQ(all.backup_suffix, ".bak");
    const CliRequest long_forms =
        parsed({"remove-intro", "--dry-run", "--recursive", "--output-dir=out", "--backup=.orig", "a.gba"});
    EXPECT_TRUE(long_forms.dry_run && long_forms.recursive && long_forms.has_output_dir);
    EXPECT_EQ(long_forms.backup_suffix, ".orig");
    const CliRequest info = parsed({"info", "a.gba", "--json", "-r"});
    EXPECT_EQ(info.action, ACTION_INFO);
    EXPECT_TRUE(info.json && info.recursive);
    // --help wins even after a command and a file, while -h and --version stand alone as the only
    // word.
    EXPECT_EQ(parsed({"trim-ffs", "a.gba", "--help"}).action, ACTION_HELP);
    EXPECT_EQ(parsed({"-h"}).action, ACTION_HELP);
    EXPECT_EQ(parsed({"--version"}).action, ACTION_VERSION);
}

TEST(ParseArguments, ParsesAfreshEachTime)
{
    // getopt keeps its place between calls; a second parse must not start
    // where the first one stopped.
    parsed({"trim-ffs", "a.gba", "b.gba", "-q", "c.gba"});
    // In both parses an option follows the files, so the second gets x.gba as its only file only
    // if it starts from the first word.
    EXPECT_EQ(texts(parsed({"trim-ffs", "x.gba", "-q"}).files), (std::vector<std::string>{"x.gba"}));
}

TEST(ParseArguments, CarriesWhetherEachNameCameThroughExactly)
{
    const std::vector<ProgramArgument> arguments = {
        {"trim-ffs", true}, {"-d", true}, {"f?lder", false}, {"ok.gba", true}, {"g?me.gba", false}};
    CliRequest request;
    std::string problem;
    ASSERT_EQ(parse_arguments(arguments, request, problem), PARSE_OK) << problem;
    ASSERT_EQ(request.files.size(), 2u);
    EXPECT_TRUE(request.files[0].exact);
    EXPECT_FALSE(request.files[1].exact);
    EXPECT_FALSE(request.output_dir.exact);

    // In the joined -o form the value's flag comes from the whole word, since -o and its value
    // share it.
    ASSERT_EQ(parse_arguments(std::vector<ProgramArgument>{{"multirom", true}, {"-oou?.gba", false}, {"a.gba", true}},
                              request, problem),
              PARSE_OK);
    EXPECT_EQ(request.output.text, "ou?.gba");
    EXPECT_FALSE(request.output.exact);
}

TEST(ParseArguments, RefusesEveryMalformedCommandLineWithAReason)
{
    const struct {
        Arguments arguments;
        const char* problem;
    } cases[] = {
        {{}, "no command given"},
        {{"patch", "a.gba"}, "unknown command 'patch'"},
        {{"multirum", "a.gba"}, "unknown command 'multirum'; did you mean 'multirom'?"},
        {{"Trim-FFs", "a.gba"}, "unknown command 'Trim-FFs'; did you mean 'trim-ffs'?"},
        {{"removeintro", "a.gba"}, "unknown command 'removeintro'; did you mean 'remove-intro'?"},
        {{"ifno", "a.gba"}, "unknown command 'ifno'; did you mean 'info'?"},
        {{"--verbose"}, "unknown option '--verbose'; the command word comes first"},
        {{"-o", "x", "trim-ffs", "a.gba"}, "unknown option '-o'; the command word comes first"},
        {{"trim-ffs"}, "no file given"},
        {{"info", "--json"}, "no file given"},
        {{"trim-ffs", "--"}, "no file given"},
        {{"trim-ffs", "-"}, "images are not read from standard input; name the file ('./-' for a file named -)"},
        {{"info", "a.gba", "-"}, "images are not read from standard input; name the file ('./-' for a file named -)"},
        {{"trim-ffs", "a.gba", "-o", "-"},
         "images are not written to standard output; -o/--output needs a name ('./-' for a file named -)"},
        {{"trim-ffs", "a.gba", "-o"}, "-o/--output needs a value"},
        {{"trim-ffs", "a.gba", "--output"}, "-o/--output needs a value"},
        {{"trim-ffs", "a.gba", "-o", ""}, "-o/--output needs a name"},
        {{"trim-ffs", "a.gba", "-o", "x", "-o", "y"}, "-o/--output given more than once"},
        {{"trim-ffs", "a.gba", "-o", "x", "-d", "y"}, "-o and -d do not go together"},
        {{"trim-ffs", "a.gba", "--backup="}, "--backup= needs a suffix, or none at all for .bak"},
        {{"trim-ffs", "a.gba", "--json"}, "--json does not apply to 'trim-ffs'"},
        {{"info", "a.gba", "-o", "x"}, "-o/--output does not apply to 'info'"},
        {{"info", "a.gba", "--dry-run"}, "-n/--dry-run does not apply to 'info'"},
        {{"multirom", "-x", "a.gba"}, "unknown option '-x' for 'multirom'"},
        {{"multirom", "--outptu=x", "a.gba"}, "unknown option '--outptu' for 'multirom'"},
        {{"--version", "a.gba"}, "'--version' takes no arguments"},
        {{"--help", "trim-ffs"}, "'--help' takes no arguments"},
    };
    // Each line must give PARSE_BAD_USAGE with exactly this text: hints survive changed case, a
    // dropped hyphen and swapped letters; an option before the command is refused as such; a lone
    // - is taken as standard input and refused; and --version or --help with anything after them
    // is refused.
    for (const auto& c : cases) {
        CliRequest request;
        std::string problem;
        EXPECT_EQ(parse_arguments(c.arguments, request, problem), PARSE_BAD_USAGE)
            << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(problem, c.problem) << ::testing::PrintToString(c.arguments);
    }
}

TEST(HelpText, ListsEveryOptionAndExitCode)
{
    const std::string help = help_text();
    // The leading and trailing spaces keep each exit code from matching digits inside other
    // numbers or words of the text.
    for (const char* form : {"--output=OUTPUT", "--output-dir=DIR", "--backup[=SUFFIX]", "--dry-run", "--force",
                             "--recursive", "--quiet", "--json", "--help", "  1 ", "  2 ", "  3 ", "  4 ", "  64 "}) {
        EXPECT_NE(help.find(form), std::string::npos) << form;
    }
}

TEST(ClosestWord, HintsOnlyAtWordsThatAreClose)
{
    const std::vector<std::string> known = {"info", "remove-intro", "trim-ffs", "multirom"};
    const struct {
        const char* typed;
        const char* hint;
    } cases[] = {
        {"multirom", "multirom"}, {"mulitrom", "multirom"}, {"MULTIROM", "multirom"}, {"trimffs", "trim-ffs"},
        {"remove_intro", "remove-intro"}, {"inof", "info"}, {"patch", ""}, {"foo", ""}, {"", ""},
    };
    // A typed word that equals a known one, ignoring case, hints at itself; swapped letters, a
    // dropped hyphen or an underscore still hint, while far words and the empty word get an empty
    // string.
    for (const auto& c : cases) {
        EXPECT_EQ(closest_word(c.typed, known), c.hint) << c.typed;
    }
}

TEST(PathParts, TakesNamesApartAndTellsImagesByTheirExtension)
{
    // base_name drops every folder part, and path_in_folder adds a slash only when the folder
    // lacks one.
    EXPECT_EQ(base_name("roms/sub/game.gba"), "game.gba");
    EXPECT_EQ(base_name("game.gba"), "game.gba");
    EXPECT_EQ(path_in_folder("out", "game.gba"), "out/game.gba");
    EXPECT_EQ(path_in_folder("out/", "game.gba"), "out/game.gba");
    // The extension check ignores case and looks only after the last dot: .gba, .agb and .bin
    // count, but a name that is only .gba does not, and neither does a.gba.bak.
    for (const char* image : {"a.gba", "A.GBA", "b.Agb", "c.bin", "x y [z].gba"}) {
        EXPECT_TRUE(has_image_extension(image)) << image;
    }
    for (const char* other : {"a.sav", "a.gba.bak", "gba", ".gba", "a.gb", "a.bin.txt"}) {
        EXPECT_FALSE(has_image_extension(other)) << other;
    }
}

}  // namespace
