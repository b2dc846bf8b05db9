// The built cartpatch-cli as a separate process, run in a folder of real
// files: its lines on each stream, its summary, its exit status, and every
// byte of every file afterwards.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_arguments.h"
#include "cli_images.h"
#include "rom_operations.h"

// Handed to posix_spawn, so the child runs with this process's environment.
extern char** environ;

namespace {

// Bounds a hung child; polling every POLL_INTERVAL keeps the wait from blocking on a child that
// never ends.
constexpr auto PROCESS_TIME_LIMIT = std::chrono::seconds(30);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(5);
// No exit status is negative, so this never equals an expected code: a child that could not start,
// ran past the limit or ended by a signal fails the exit check.
constexpr int NOT_EXITED = -1;
constexpr mode_t FOLDER_MODE = 0700;

// What one run left behind: its exit code and everything it wrote to each stream.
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
    // With WNOHANG, waitpid answers 0 while the child still runs, so the loop sleeps and asks
    // again until the child ends or the deadline passes.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // The blocking wait after SIGKILL reaps the killed child, so no zombie is left.
            waitpid(child, &status, 0);
            return NOT_EXITED;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    // A child ended by a signal has no exit status to read, so it also counts as not exited.
    return WIFEXITED(status) ? WEXITSTATUS(status) : NOT_EXITED;
}

std::string read_text(const std::string& path)
{
    const Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program in `folder`, with its streams captured in files of `scratch`.
ProcessOutcome run_program(const std::string& folder, const TemporaryFolder& scratch,
                           const std::vector<std::string>& arguments)
{
    // The streams go to files rather than pipes, so the child never stalls on a full pipe while
    // the parent only polls for its end.
    const std::string out_path = scratch.file("stdout.txt");
    const std::string err_path = scratch.file("stderr.txt");
    std::vector<std::string> words = {CARTPATCH_CLI_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // The pointers lead into words, which lives until the function returns, well past the
        // spawn.
        argv.push_back(word.data());
    }
    // argv must end with a null pointer for posix_spawn to know where it stops.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes into the case's folder, so relative names resolve there; this process
    // keeps its own working folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Standard input is /dev/null, so a program that read it would see end of file at once rather
    // than wait.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // O_TRUNC matters when one scratch folder serves several runs, as in the info test: each run
    // starts with empty capture files.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    // posix_spawn takes a path and does not search PATH; it reports failure through its return
    // value.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ProcessOutcome outcome;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return outcome;
    }
    // The files are read only after the child has ended, so they hold everything it wrote.
    outcome.exit_code = wait_bounded(child);
    outcome.out = read_text(out_path);
    outcome.err = read_text(err_path);
    return outcome;
}

// Every regular file under `folder`, by its path from there; links are
// neither listed nor followed.
void list_files(const std::string& folder, const std::string& prefix, std::map<std::string, Bytes>& files)
{
    // A folder that cannot be opened adds nothing, and the name comparison in run_cases then
    // reports the gap.
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        struct stat state {};
        // lstat describes a link rather than its target, so a link is neither descended into nor
        // read; a link back up to .. therefore cannot loop.
        if (name == "." || name == ".." || lstat(path.c_str(), &state) != 0) {
            continue;
        }
        if (S_ISDIR(state.st_mode)) {
            // Names are kept relative to the first folder, with / between the parts, matching the
            // keys of ProcessCase::before.
            list_files(path, prefix + name + "/", files);
        } else if (S_ISREG(state.st_mode)) {
            // std::map keeps the names in byte order, which the list comparison in run_cases
            // relies on.
            files[prefix + name] = read_bytes(path);
        }
    }
    closedir(listing);
}

void make_parent_folders(const std::string& root, const std::string& name)
{
    // For a/b/c.gba this makes a, then a/b. A mkdir that fails because the folder already exists
    // is ignored, since its result is not checked.
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        mkdir((root + "/" + name.substr(0, slash)).c_str(), FOLDER_MODE);
    }
}

using Files = std::map<std::string, Bytes>;

struct ProcessCase {
    // Names the case in failure messages.
    const char* what;
    Files before;
    // The target is stored as given and resolved from the link's own folder, so ".." points one
    // level up.
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::vector<std::string> arguments;
    int exit_code;
    std::string out;
    std::string err;
    // The expected bytes of these files replace or join those of before; every other file must
    // stay as it was.
    Files changed;  // the files whose bytes differ afterwards, or that are new
};

// Runs each case in a fresh folder and checks that the files afterwards are
// exactly those before with `changed` applied: nothing else written, nothing
// left behind.
void run_cases(const std::vector<ProcessCase>& cases)
{
    for (const ProcessCase& c : cases) {
        // Both folders are made fresh for each case; the captured streams live apart, so they
        // never show up in the listing of the case's files.
        TemporaryFolder folder;
        TemporaryFolder streams;
        for (const auto& [name, bytes] : c.before) {
            make_parent_folders(folder.path(), name);
            write_bytes(folder.file(name), bytes);
        }
        for (const auto& [name, target] : c.links) {
            // ASSERT_EQ returns from run_cases, so a failed link also ends every case after it.
            ASSERT_EQ(symlink(target.c_str(), folder.file(name).c_str()), 0) << c.what;
        }
        const ProcessOutcome outcome = run_program(folder.path(), streams, c.arguments);

        EXPECT_EQ(outcome.exit_code, c.exit_code) << c.what << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.what;
        EXPECT_EQ(outcome.err, c.err) << c.what;
        // Starts from the files before and overlays changed, giving every file expected
        // afterwards.
        Files expected = c.before;
        for (const auto& [name, bytes] : c.changed) {
            expected[name] = bytes;
        }
        Files after;
        list_files(folder.path(), "", after);
        std::vector<std::string> expected_names;
        std::vector<std::string> names;
        for (const auto& entry : expected) {
            expected_names.push_back(entry.first);
        }
        for (const auto& entry : after) {
            names.push_back(entry.first);
            // The || short-circuits, so expected[...] is reached only for names it already holds
            // and adds none; unexpected names are caught by the list comparison below.
            EXPECT_TRUE(expected.count(entry.first) == 0 || expected[entry.first] == entry.second)
                << c.what << ": " << entry.first << " holds other bytes";
        }
        // Both lists come from std::map in key order, so they are equal just when the same names
        // exist: a leftover temporary, a stray backup or a missing file fails here.
        EXPECT_EQ(names, expected_names) << c.what;
    }
}

Bytes edited(const Bytes& bytes, ImageResult (*edit)(RomImage&))
{
    RomImage image = image_of(bytes);
    edit(image);
    return image.bytes;
}

// Uses INTRO_FILL_BYTE, the same fill the window's button passes, as the expected output of
// remove-intro.
Bytes intro_removed(const Bytes& bytes)
{
    RomImage image = image_of(bytes);
    remove_intro_from_image(image, INTRO_FILL_BYTE);
    return image.bytes;
}

// Follows the file name in each refusal of a file that lacks 0x96 at 0xB2.
const std::string NOT_A_CARTRIDGE = ": not a Game Boy Advance cartridge image (no 0x96 at 0xB2); use --force to edit it anyway\n";

TEST(CliProcess, BatchesEndEachFileChangedSkippedOrFailedAndExitWithTheWorstFailure)
{
    // Changed and skipped files each get a line on standard output, and failures a line on
    // standard error. The count line appears in the cases with two or more distinct files and not
    // in those with one. Removing the intro from a patched image is expected to give back exactly
    // the plain image.
    run_cases({
        {"a mixed batch beside a save file and a text file",
         {{"plain.gba", plain_image()}, {"full.gba", full_image()}, {"notes.txt", text_file()},
          {"save.sav", save_file()}},
         {},
         {"trim-ffs", "plain.gba", "full.gba", "notes.txt", "save.sav", "missing.gba"},
         IMAGE_REFUSED,
         "plain.gba: FF's trimmed successfully!\nfull.gba: There are no FF's!\n",
         "cartpatch-cli: notes.txt" + NOT_A_CARTRIDGE + "cartpatch-cli: save.sav" + NOT_A_CARTRIDGE +
             "cartpatch-cli: missing.gba: Invalid input filename! (No such file or directory)\n"
             "5 files: 1 changed, 1 skipped, 3 failed\n",
         {{"plain.gba", trimmed_image()}}},
        {"a write failure after a refusal decides the exit status and names the output",
         {{"full.gba", full_image()}, {"plain.gba", plain_image()}},
         {},
         {"multirom", "full.gba", "plain.gba", "-d", "nofolder"},
         IMAGE_WRITE_FAILED,
         "",
         "cartpatch-cli: full.gba: There is not enough space to Multi-ROM patch this file!\n"
         "cartpatch-cli: nofolder/plain.gba: Could not write the output file! (No such file or directory)\n"
         "2 files: 0 changed, 0 skipped, 2 failed\n",
         {}},
        {"--force edits what is not a cartridge",
         {{"save.sav", save_file()}, {"notes.txt", text_file()}},
         {},
         {"trim-ffs", "--force", "save.sav", "notes.txt"},
         EXIT_ALL_DONE,
         "save.sav: FF's trimmed successfully!\nnotes.txt: There are no FF's!\n",
         "2 files: 1 changed, 1 skipped, 0 failed\n",
         {{"save.sav", Bytes(save_file().size(), 0x00)}}},
        {"an image patched already is skipped, and the batch exits 0",
         {{"patched.gba", patched_image()}, {"plain.gba", plain_image()}},
         {},
         {"multirom", "patched.gba", "plain.gba"},
         EXIT_ALL_DONE,
         "patched.gba: already Multi-ROM patched\nplain.gba: Multi-ROM patched successfully!\n",
         "2 files: 1 changed, 1 skipped, 0 failed\n",
         {{"plain.gba", patched_image()}}},
        {"remove-intro takes a multi-ROM patch away and says so",
         {{"intro.gba", intro_image()}, {"plain.gba", plain_image()}, {"patched.gba", patched_image()}},
         {},
         {"remove-intro", "intro.gba", "plain.gba", "patched.gba"},
         EXIT_ALL_DONE,
         "intro.gba: Intro removed successfully!\nplain.gba: There is no intro!\n"
         "patched.gba: Intro removed successfully! (multi-ROM patch removed)\n",
         "3 files: 2 changed, 1 skipped, 0 failed\n",
         {{"intro.gba", intro_removed(intro_image())}, {"patched.gba", plain_image()}}},
        {"a file named three ways is patched once",
         {{"plain.gba", plain_image()}},
         {{"link.gba", "plain.gba"}},
         {"multirom", "plain.gba", "./plain.gba", "link.gba"},
         EXIT_ALL_DONE,
         "plain.gba: Multi-ROM patched successfully!\n",
         "",
         {{"plain.gba", patched_image()}}},
        {"a dry run has the same outcomes and leaves every byte",
         {{"plain.gba", plain_image()}, {"full.gba", full_image()}, {"notes.txt", text_file()}},
         {},
         {"trim-ffs", "--dry-run", "plain.gba", "full.gba", "notes.txt"},
         IMAGE_REFUSED,
         "plain.gba: the FF's would be trimmed\nfull.gba: There are no FF's!\n",
         "cartpatch-cli: notes.txt" + NOT_A_CARTRIDGE + "3 files: 1 changed, 1 skipped, 1 failed\n",
         {}},
        {"a dry run of remove-intro on a patched image says the patch would go",
         {{"patched.gba", patched_image()}, {"intro.gba", intro_image()}},
         {},
         {"remove-intro", "-n", "patched.gba", "intro.gba"},
         EXIT_ALL_DONE,
         "patched.gba: the intro would be removed (the multi-ROM patch with it)\n"
         "intro.gba: the intro would be removed\n",
         "2 files: 2 changed, 0 skipped, 0 failed\n",
         {}},
        {"a folder without -r fails with a hint",
         {{"roms/game.gba", plain_image()}},
         {},
         {"trim-ffs", "roms"},
         IMAGE_BAD_INPUT,
         "",
         "cartpatch-cli: roms: Invalid input filename! (Is a directory; -r takes the images under it)\n",
         {}},
        {"a name holding a newline and an escape is shown escaped",
         {{"bad\nname\x1b[2K.gba", full_image()}},
         {},
         {"trim-ffs", "bad\nname\x1b[2K.gba"},
         EXIT_ALL_DONE,
         "bad\\nname\\x1b[2K.gba: There are no FF's!\n",
         "",
         {}},
    });
}

TEST(CliProcess, OutputFoldersAndBackupsWriteOnlyWhatWasAskedFor)
{
    // Two inputs share the base name game.gba, and out already holds keep.txt, which must come
    // through every case untouched.
    const Files two_games = {{"a/game.gba", plain_image()}, {"b/game.gba", intro_image()}, {"out/keep.txt", text_file()}};
    // A skipped file still claims its result name: in the -o folder case a/game.gba is skipped and
    // writes nothing, yet b/game.gba still fails on the same name. With folder a as the output,
    // both results would be a/game.gba, an input, so both fail before writing.
    run_cases({
        {"-d: the later of two inputs with one result name fails and names the result",
         two_games,
         {},
         {"trim-ffs", "-d", "out", "a/game.gba", "b/game.gba"},
         IMAGE_WRITE_FAILED,
         "a/game.gba: FF's trimmed successfully!\n",
         "cartpatch-cli: out/game.gba: Could not write the output file! (an earlier file of this run has the same "
         "result name)\n2 files: 1 changed, 0 skipped, 1 failed\n",
         {{"out/game.gba", trimmed_image()}}},
        {"-d: a result that would replace an input of the run writes nothing",
         two_games,
         {},
         {"trim-ffs", "--output-dir=a", "b/game.gba", "a/game.gba"},
         IMAGE_WRITE_FAILED,
         "",
         "cartpatch-cli: a/game.gba: Could not write the output file! (the result would replace an input of this "
         "run)\ncartpatch-cli: a/game.gba: Could not write the output file! (the result would replace an input of "
         "this run)\n2 files: 0 changed, 0 skipped, 2 failed\n",
         {}},
        {"-o naming a folder works as -d",
         two_games,
         {},
         {"remove-intro", "a/game.gba", "b/game.gba", "-o", "out"},
         IMAGE_WRITE_FAILED,
         "a/game.gba: There is no intro!\n",
         "cartpatch-cli: out/game.gba: Could not write the output file! (an earlier file of this run has the same "
         "result name)\n2 files: 0 changed, 1 skipped, 1 failed\n",
         {}},
        {"-o FILE with two inputs is a usage error",
         two_games,
         {},
         {"trim-ffs", "a/game.gba", "b/game.gba", "-o", "out.gba"},
         EXIT_BAD_USAGE,
         "",
         std::string("cartpatch-cli: -o names one output file for one input; name a folder, or use -d, for "
                     "several\n") +
             usage_text(),
         {}},
        {"--backup keeps the old bytes of a changed file only",
         {{"intro.gba", intro_image()}, {"plain.gba", plain_image()}},
         {},
         {"remove-intro", "-b", "intro.gba", "plain.gba"},
         EXIT_ALL_DONE,
         "intro.gba: Intro removed successfully!\nplain.gba: There is no intro!\n",
         "2 files: 1 changed, 1 skipped, 0 failed\n",
         {{"intro.gba", intro_removed(intro_image())}, {"intro.gba.bak", intro_image()}}},
        {"--backup=SUFFIX",
         {{"plain.gba", plain_image()}},
         {},
         {"trim-ffs", "--backup=.orig", "plain.gba"},
         EXIT_ALL_DONE,
         "plain.gba: FF's trimmed successfully!\n",
         "",
         {{"plain.gba", trimmed_image()}, {"plain.gba.orig", plain_image()}}},
    });
}

TEST(CliProcess, RecursiveTakesImagesUnderAFolderInByteOrderAndEndsLinkLoops)
{
    // Images are picked by extension whatever its case, so the .sav and .txt files are left alone,
    // and the link up to .. is not followed. The lines come in byte order: A (0x41) before caf and
    // deep (0x63, 0x64).
    run_cases({
        {"a tree with spaces, brackets, accents, mixed-case extensions and a link back up",
         {{"my roms/A & B [x]/Game.GBA", plain_image()},
          {"my roms/caf\xC3\xA9/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.agb", intro_image()},
          {"my roms/deep/x.Bin", full_image()},
          {"my roms/deep/notes.txt", text_file()},
          {"my roms/save.sav", save_file()}},
         {{"my roms/deep/up", ".."}},
         {"trim-ffs", "-r", "my roms"},
         EXIT_ALL_DONE,
         "my roms/A & B [x]/Game.GBA: FF's trimmed successfully!\n"
         "my roms/caf\xC3\xA9/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.agb: FF's trimmed successfully!\n"
         "my roms/deep/x.Bin: There are no FF's!\n",
         "3 files: 2 changed, 1 skipped, 0 failed\n",
         {{"my roms/A & B [x]/Game.GBA", trimmed_image()},
          {"my roms/caf\xC3\xA9/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.agb", edited(intro_image(), trim_ffs_in_image)}}},
    });
}

TEST(CliProcess, EveryOptionFormMeansTheSame)
{
    // -fo bundles --force with -o, and -- ends the options before the file; each form must leave
    // plain.gba as it was and write out.gba.
    const std::vector<std::vector<std::string>> forms = {
        {"multirom", "plain.gba", "--output", "out.gba"},
        {"multirom", "--output=out.gba", "plain.gba"},
        {"multirom", "-oout.gba", "plain.gba"},
        {"multirom", "-o", "out.gba", "--", "plain.gba"},
        {"multirom", "-fo", "out.gba", "plain.gba"},
    };
    std::vector<ProcessCase> cases;
    for (const auto& form : forms) {
        cases.push_back({"an option form", {{"plain.gba", plain_image()}}, {}, form, EXIT_ALL_DONE,
                         "plain.gba: Multi-ROM patched successfully!\n", "", {{"out.gba", patched_image()}}});
    }
    // --quiet drops both per-file lines but not the count on standard error, even when it is given
    // between the files.
    cases.push_back({"-q drops the lines of changed and skipped files",
                     {{"plain.gba", plain_image()}, {"full.gba", full_image()}},
                     {},
                     {"trim-ffs", "plain.gba", "--quiet", "full.gba"},
                     EXIT_ALL_DONE,
                     "",
                     "2 files: 1 changed, 1 skipped, 0 failed\n",
                     {{"plain.gba", trimmed_image()}}});
    run_cases(cases);
}

TEST(CliProcess, WrongCommandLinesExit64AndTouchNothing)
{
    const Files plain = {{"plain.gba", plain_image()}};
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } lines[] = {
        {{"multirum", "plain.gba"}, "unknown command 'multirum'; did you mean 'multirom'?"},
        {{"trim-ffs", "-"}, "images are not read from standard input; name the file ('./-' for a file named -)"},
        {{"info", "-"}, "images are not read from standard input; name the file ('./-' for a file named -)"},
        {{"trim-ffs", "plain.gba", "-o", "-"},
         "images are not written to standard output; -o/--output needs a name ('./-' for a file named -)"},
        {{"trim-ffs", "plain.gba", "--fast"}, "unknown option '--fast' for 'trim-ffs'"},
    };
    std::vector<ProcessCase> cases;
    for (const auto& line : lines) {
        // Each wrong line exits with EXIT_BAD_USAGE, prints its problem followed by the usage text
        // on standard error, and leaves plain.gba alone.
        cases.push_back({"a wrong command line", plain, {}, line.arguments, EXIT_BAD_USAGE, "",
                         "cartpatch-cli: " + line.problem + "\n" + usage_text(), {}});
    }
    run_cases(cases);
}

TEST(CliProcess, InfoExitsZeroForEveryReadableFileAndChangesNothing)
{
    // Runs the program directly, without run_cases, so it can check part of the info output with
    // find instead of the whole text.
    TemporaryFolder folder;
    TemporaryFolder streams;
    folder.put("plain.gba", plain_image());
    folder.put("notes.txt", text_file());

    // info also reads a file that is not a cartridge, reporting the missing 0x96 in its listing
    // rather than failing.
    const ProcessOutcome readable = run_program(folder.path(), streams, {"info", "plain.gba", "notes.txt"});
    EXPECT_EQ(readable.exit_code, EXIT_ALL_DONE);
    EXPECT_NE(readable.out.find("notes.txt:\n  cartridge image:   no (no 0x96 at 0xB2)\n"), std::string::npos)
        << readable.out;

    // The same streams folder serves a second run; one missing file makes the exit code
    // IMAGE_BAD_INPUT even though plain.gba was read.
    const ProcessOutcome missing = run_program(folder.path(), streams, {"info", "plain.gba", "missing.gba"});
    EXPECT_EQ(missing.exit_code, IMAGE_BAD_INPUT);
    EXPECT_EQ(missing.err, "cartpatch-cli: missing.gba: Invalid input filename! (No such file or directory)\n");
    // Only the two files put there remain: info writes no output, backup or temporary file.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"notes.txt", "plain.gba"}));
}

}  // namespace
