#include "cli_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_images.h"
#include "cli_report.h"
#include "rom_operations.h"

namespace {

struct Outcome {
    int exit_code;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int exit_code = run_cli(arguments, out, err);
    return {exit_code, out.str(), err.str()};
}

Bytes trimmed(const Bytes& bytes)
{
    RomImage image = image_of(bytes);
    trim_ffs_in_image(image);
    return image.bytes;
}

class CliRun : public ::testing::Test {
protected:
    std::string put(const std::string& name, const Bytes& bytes) { return folder.put(name, bytes); }

    TemporaryFolder folder;
};

TEST_F(CliRun, BatchGoesOnPastFailuresAndExitsWithTheFirstOnesCode)
{
    const std::string first = put("first.gba", plain_image());
    const std::string full = put("full.gba", full_image());
    const std::string missing = folder.file("missing.gba");
    const std::string last = put("last.gba", plain_image());

    const Outcome outcome = run({"trim-ffs", first, full, missing, last});

    EXPECT_EQ(outcome.exit_code, IMAGE_REFUSED);
    EXPECT_EQ(outcome.out, first + ": FF's trimmed successfully!\n" + last + ": FF's trimmed successfully!\n");
    EXPECT_EQ(outcome.err, full + ": There are no FF's!\n" + missing + ": Invalid input filename!\n");
    EXPECT_EQ(read_bytes(first), trimmed(plain_image()));
    EXPECT_EQ(read_bytes(last), trimmed(plain_image()));
    EXPECT_EQ(read_bytes(full), full_image());
    EXPECT_FALSE(file_exists(missing));
}

TEST_F(CliRun, ExitCodeIsTheFirstFailureNotTheWorst)
{
    const std::string missing = folder.file("missing.gba");
    const std::string plain = put("plain.gba", plain_image());
    const std::string intro = put("intro.gba", intro_image());

    const Outcome outcome = run({"remove-intro", missing, plain, intro});

    EXPECT_EQ(outcome.exit_code, IMAGE_BAD_INPUT);
    EXPECT_EQ(outcome.out, intro + ": Intro removed successfully!\n");
    EXPECT_EQ(outcome.err, missing + ": Invalid input filename!\n" + plain + ": There is no intro!\n");
    EXPECT_EQ(read_bytes(intro).at(0x104), 0xFF);
    EXPECT_EQ(read_bytes(plain), plain_image());
}

TEST_F(CliRun, AllSucceededExitsZeroWithNothingOnStandardError)
{
    const std::string a = put("a.gba", plain_image());
    const std::string b = put("b.gba", intro_image());

    const Outcome outcome = run({"multirom", a, b});

    EXPECT_EQ(outcome.exit_code, EXIT_ALL_DONE);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, a + ": Multi-ROM patched successfully!\n" + b + ": Multi-ROM patched successfully!\n");
    EXPECT_EQ(read_bytes(a), patched_image());
}

TEST_F(CliRun, OutputOptionWritesTheResultThereAndLeavesTheInput)
{
    const std::string input = put("in.gba", plain_image());
    const std::string output = folder.file("out.gba");

    const Outcome outcome = run({"trim-ffs", input, "-o", output});

    EXPECT_EQ(outcome.exit_code, EXIT_ALL_DONE);
    EXPECT_EQ(outcome.out, input + ": FF's trimmed successfully!\n");
    EXPECT_EQ(read_bytes(input), plain_image());
    EXPECT_EQ(read_bytes(output), trimmed(plain_image()));
}

TEST_F(CliRun, OutputOptionFailuresWriteNothing)
{
    const std::string full = put("full.gba", full_image());
    const std::string plain = put("plain.gba", plain_image());

    const Outcome refused = run({"multirom", full, "-o", folder.file("out.gba")});
    EXPECT_EQ(refused.exit_code, IMAGE_REFUSED);
    EXPECT_EQ(refused.err, full + ": There is not enough space to Multi-ROM patch this file!\n");

    const std::string unwritable = folder.file("no-such-folder/out.gba");
    const Outcome write_failed = run({"multirom", plain, "-o", unwritable});
    EXPECT_EQ(write_failed.exit_code, IMAGE_WRITE_FAILED);
    EXPECT_EQ(write_failed.err, plain + ": Could not write the output file!\n");

    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"full.gba", "plain.gba"}));
    EXPECT_EQ(read_bytes(plain), plain_image());
}

TEST_F(CliRun, InfoReportsEachImageAndChangesNothing)
{
    const std::string plain = put("plain.gba", plain_image());
    const std::string missing = folder.file("missing.gba");
    const std::string patched = put("patched.gba", patched_image());

    const Outcome outcome = run({"info", plain, missing, patched});

    EXPECT_EQ(outcome.exit_code, IMAGE_BAD_INPUT);
    EXPECT_EQ(outcome.err, missing + ": Invalid input filename!\n");
    const std::string plain_block = plain + ":\n";
    const std::string patched_block = "\n" + patched + ":\n";
    ASSERT_EQ(outcome.out.find(plain_block), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find(patched_block), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("multi-ROM patched: yes, record at 0x2F4\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(read_bytes(plain), plain_image());
    EXPECT_EQ(read_bytes(patched), patched_image());
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"patched.gba", "plain.gba"}));
}

TEST_F(CliRun, InfoJsonListsFailedFilesTooSoScriptsSeeEveryName)
{
    const std::string intro = put("intro.gba", intro_image());
    const std::string missing = folder.file("missing.gba");

    const Outcome outcome = run({"info", "--json", intro, missing});

    EXPECT_EQ(outcome.exit_code, IMAGE_BAD_INPUT);
    EXPECT_EQ(outcome.err, missing + ": Invalid input filename!\n");
    EXPECT_EQ(outcome.out.find("[\n  {\"file\": " + json_string(intro) + ", \"result\": 0, \"size\": 1024"), 0u)
        << outcome.out;
    EXPECT_NE(outcome.out.find("\"has_intro\": true, \"intro_start\": 260"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("{\"file\": " + json_string(missing) +
                               ", \"result\": 1, \"message\": \"Invalid input filename!\"}\n]\n"),
              std::string::npos)
        << outcome.out;
}

TEST_F(CliRun, BadUsageTouchesNoFileAndExits64)
{
    const std::string a = put("a.gba", plain_image());
    const std::string b = put("b.gba", intro_image());
    const std::string out = folder.file("out.gba");
    const std::vector<std::vector<std::string>> lines = {
        {"trim-ffs", a, b, "-o", out},
        {"remove-intro", b, "--force"},
        {"multirom", a, "-o"},
        {"trim-ffs", a, "-o", out, "-o", out},
        {"trimffs", a},
        {"info", a, "-o", out},
        {},
    };
    for (const auto& line : lines) {
        const Outcome outcome = run(line);
        EXPECT_EQ(outcome.exit_code, EXIT_BAD_USAGE) << ::testing::PrintToString(line);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("cartpatch-cli: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(usage_text()), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(read_bytes(a), plain_image());
    EXPECT_EQ(read_bytes(b), intro_image());
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.gba", "b.gba"}));
}

TEST(CliRunInfo, HelpAndVersionGoToStandardOutput)
{
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exit_code, EXIT_ALL_DONE);
    EXPECT_EQ(help.out, help_text());
    EXPECT_EQ(help.err, "");

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exit_code, EXIT_ALL_DONE);
    EXPECT_EQ(version.out, std::string("cartpatch-cli ") + CARTPATCH_VERSION + "\nLicense: MIT\n");
}

}  // namespace
