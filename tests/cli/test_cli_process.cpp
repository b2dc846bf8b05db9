// The built cartpatch-cli as a separate process: its exit codes and which of
// its two streams each line goes to.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli_arguments.h"
#include "cli_images.h"

extern char** environ;

namespace {

constexpr auto PROCESS_TIME_LIMIT = std::chrono::seconds(30);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(5);
constexpr int NOT_EXITED = -1;

struct ProcessOutcome {
    int exit_code = NOT_EXITED;
    std::string out;
    std::string err;
};

// Waits for the child at most PROCESS_TIME_LIMIT, then kills it.
int wait_bounded(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + PROCESS_TIME_LIMIT;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return NOT_EXITED;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : NOT_EXITED;
}

std::string read_text(const std::string& path)
{
    const Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program with its streams captured in files of `scratch`.
ProcessOutcome run_program(const TemporaryFolder& scratch, const std::vector<std::string>& arguments)
{
    const std::string out_path = scratch.file("stdout.txt");
    const std::string err_path = scratch.file("stderr.txt");
    std::vector<std::string> words = {CARTPATCH_CLI_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ProcessOutcome outcome;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return outcome;
    }
    outcome.exit_code = wait_bounded(child);
    outcome.out = read_text(out_path);
    outcome.err = read_text(err_path);
    return outcome;
}

class CliProcess : public ::testing::Test {
protected:
    std::string put(const std::string& name, const Bytes& bytes) { return images.put(name, bytes); }

    ProcessOutcome run(const std::vector<std::string>& arguments) { return run_program(streams, arguments); }

    TemporaryFolder images;
    TemporaryFolder streams;
};

TEST_F(CliProcess, SplitsSuccessesAndFailuresBetweenTheStreams)
{
    const std::string intro = put("intro.gba", intro_image());
    const std::string plain = put("plain.gba", plain_image());

    const ProcessOutcome outcome = run({"remove-intro", intro, plain});

    EXPECT_EQ(outcome.exit_code, IMAGE_REFUSED);
    EXPECT_EQ(outcome.out, intro + ": Intro removed successfully!\n");
    EXPECT_EQ(outcome.err, plain + ": There is no intro!\n");
}

TEST_F(CliProcess, ExitCodesReachTheShell)
{
    const std::string plain = put("plain.gba", plain_image());
    const std::string full = put("full.gba", full_image());
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
    } cases[] = {
        {{"trim-ffs", plain, "-o", images.file("trimmed.gba")}, EXIT_ALL_DONE},
        {{"trim-ffs", images.file("missing.gba")}, IMAGE_BAD_INPUT},
        {{"multirom", full}, IMAGE_REFUSED},
        {{"multirom", plain, "-o", images.file("none/out.gba")}, IMAGE_WRITE_FAILED},
        {{"info", plain, full}, EXIT_ALL_DONE},
        {{"trim-ffs", plain, full, "-o", images.file("x.gba")}, EXIT_BAD_USAGE},
        {{"--version"}, EXIT_ALL_DONE},
        {{}, EXIT_BAD_USAGE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments).exit_code, c.exit_code) << ::testing::PrintToString(c.arguments);
    }
    EXPECT_EQ(read_bytes(plain), plain_image());
    EXPECT_EQ(read_bytes(full), full_image());
}

TEST_F(CliProcess, UsageErrorPrintsOnlyToStandardError)
{
    const ProcessOutcome outcome = run({"patch", "a.gba"});

    EXPECT_EQ(outcome.exit_code, EXIT_BAD_USAGE);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string("cartpatch-cli: unknown command 'patch'\n") + usage_text());
}

}  // namespace
