// The command line in-process, for what the real program cannot be made to
// meet on Linux: names that did not come through exactly.
#include "cli_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_images.h"

namespace {

// Holds what one in-process run produced: its exit code and everything it wrote to each stream.
struct Outcome {
    int exit_code;
    std::string out;
    std::string err;
};

// Calls run_cli with string outputs in place of standard output and error, so the test can read
// both texts whole.
Outcome run(const std::vector<ProgramArgument>& arguments)
{
    StringOutput out;
    StringOutput err;
    const int exit_code = run_cli(arguments, out, err);
    return {exit_code, out.text(), err.text()};
}

TEST(CliRun, NamesThatDidNotComeThroughExactlyAreNeverActedOn)
{
    TemporaryFolder folder;
    const std::string plain = folder.put("plain.gba", plain_image());
    // The lookalike the system would have passed for the name it could not hold.
    const std::string lookalike = folder.put("g?me.gba", plain_image());
    const std::string out = folder.file("out");

    // The bool beside each argument is false for a name that did not come through exactly. Such an
    // input fails as bad input, the other file is still trimmed, and the summary counts both.
    const Outcome input = run({{"trim-ffs", true}, {lookalike, false}, {plain, true}});
    EXPECT_EQ(input.exit_code, IMAGE_BAD_INPUT);
    EXPECT_EQ(input.err, "cartpatch-cli: " + lookalike +
                             ": Invalid input filename! (the name holds characters this system cannot use)\n"
                             "2 files: 1 changed, 0 skipped, 1 failed\n");
    // The lookalike file keeps its bytes untouched.
    EXPECT_EQ(read_bytes(lookalike), plain_image());
    EXPECT_EQ(read_bytes(plain), trimmed_image());

    // An inexact output name after -o or -d fails as a write failure rather than as bad input.
    for (const char* option : {"-o", "-d"}) {
        const Outcome output = run({{"multirom", true}, {option, true}, {out, false}, {lookalike, true}});
        EXPECT_EQ(output.exit_code, IMAGE_WRITE_FAILED) << option;
        EXPECT_NE(output.err.find(": Could not write the output file! (the name holds characters this system cannot "
                                  "use)\n"),
                  std::string::npos)
            << output.err;
    }
    // info --json still writes its document to standard output, with result 1 for the inexact
    // name.
    const Outcome info = run({{"info", true}, {"--json", true}, {lookalike, false}});
    EXPECT_EQ(info.exit_code, IMAGE_BAD_INPUT);
    EXPECT_NE(info.out.find("\"result\": 1"), std::string::npos) << info.out;
    // Only the two inputs remain, so nothing was written under the output name.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"g?me.gba", "plain.gba"}));
}

TEST(CliRun, HelpAndVersionGoToStandardOutput)
{
    // Help and version write only to standard output, leaving standard error empty.
    const Outcome help = run({{"--help", true}});
    EXPECT_EQ(help.exit_code, EXIT_ALL_DONE);
    EXPECT_EQ(help.out, help_text());
    EXPECT_EQ(help.err, "");

    const Outcome version = run({{"--version", true}});
    EXPECT_EQ(version.exit_code, EXIT_ALL_DONE);
    EXPECT_EQ(version.out, std::string("cartpatch-cli ") + CARTPATCH_VERSION + "\nLicense: MIT\n");
}

}  // namespace
