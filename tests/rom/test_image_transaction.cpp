/*
 * Tests run_image_transaction, which loads an image from the input path, passes it to an edit
 * callback and, if the edit returns IMAGE_DONE, writes the result to the output path; load_image
 * and save_image are also tested directly. Each fixture test starts from a new temporary folder
 * that holds game.gba with GAME in it. The tests check the returned ImageResult, the bytes on disk
 * and the folder listing, and the listing is how leftover temporary files get caught. The
 * flip_first_byte and refuse edits drive the written and refused paths. A forked child with a file
 * size limit acts as a full disk.
 */
#include "image_transaction.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "rom_operations.h"
#include "test_files.h"

namespace {

// An edit that inverts the first byte, so a written image is easy to spot.
ImageResult flip_first_byte(RomImage& image)
{
    // at() throws on an empty image instead of touching memory, so the empty-file test passes its
    // own edit.
    image.bytes.at(0) ^= 0xFF;
    return IMAGE_DONE;
}

// Changes nothing and refuses, which drives the path where no file may be created or rewritten.
ImageResult refuse(RomImage&)
{
    return IMAGE_REFUSED;
}

// Gives the bytes that flip_first_byte produces; the argument is taken by value, so the caller's
// copy is left as it was.
Bytes flipped(Bytes bytes)
{
    bytes.at(0) ^= 0xFF;
    return bytes;
}

// 0x400 bytes whose 0xFF tail starts at 0x2F3, the layout the multi-ROM tests rely on.
const Bytes GAME = plain_cartridge(0x400, 0x2F3);

class ImageTransaction : public ::testing::Test {
protected:
    // Must stay first, because input and output are built from it in declaration order.
    TemporaryFolder folder;
    std::string input = folder.file("game.gba");
    std::string output = folder.file("out.gba");

    // Only the input exists at the start; each test decides whether output exists.
    void SetUp() override { write_bytes(input, GAME); }
};

TEST_F(ImageTransaction, InPlaceRewritesTheInputWithTheEditedImage)
{
    // Passing the same path twice selects in-place mode.
    EXPECT_EQ(run_image_transaction(input.c_str(), input.c_str(), flip_first_byte), IMAGE_DONE);
    EXPECT_EQ(read_bytes(input), flipped(GAME));
    // A listing with only game.gba shows that no temporary or backup file was left behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
}

TEST_F(ImageTransaction, SeparateModeWritesTheOutputAndNeverTheInput)
{
    struct stat before {};
    ASSERT_EQ(stat(input.c_str(), &before), 0);
    // The first pass creates the output; the second replaces a 10-byte file, and the whole
    // 0x400-byte result must replace it, not just overwrite its first bytes.
    for (const bool output_exists : {false, true}) {
        if (output_exists) {
            write_bytes(output, Bytes(10, 0x42));
        }
        EXPECT_EQ(run_image_transaction(input.c_str(), output.c_str(), flip_first_byte), IMAGE_DONE);
        EXPECT_EQ(read_bytes(output), flipped(GAME));
        EXPECT_EQ(read_bytes(input), GAME);
    }
    struct stat after {};
    ASSERT_EQ(stat(input.c_str(), &after), 0);
    // The same inode and nanosecond mtime prove the input was neither replaced nor rewritten.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"game.gba", "out.gba"}));
}

TEST_F(ImageTransaction, ARefusalLeavesBothPathsAsTheyWereAndCreatesNothing)
{
    // A refusal is checked in both separate mode and in-place mode.
    EXPECT_EQ(run_image_transaction(input.c_str(), output.c_str(), refuse), IMAGE_REFUSED);
    EXPECT_EQ(run_image_transaction(input.c_str(), input.c_str(), refuse), IMAGE_REFUSED);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
    // An output that already exists must come through a refusal with its old bytes.
    write_bytes(output, Bytes(10, 0x42));
    EXPECT_EQ(run_image_transaction(input.c_str(), output.c_str(), refuse), IMAGE_REFUSED);
    EXPECT_EQ(read_bytes(output), Bytes(10, 0x42));
    EXPECT_EQ(read_bytes(input), GAME);
}

TEST_F(ImageTransaction, AnInputThatCannotBeOpenedIsBadInputAndCreatesNothing)
{
    const std::string missing = folder.file("missing.gba");
    // A missing file, an empty path and a folder all count as bad input, even when the output
    // names the same missing file.
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {missing, output},
        {missing, missing},
        {"", ""},
        {"", output},
        {folder.path(), output},  // a folder is no image
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_image_transaction(c.input.c_str(), c.output.c_str(), flip_first_byte), IMAGE_BAD_INPUT)
            << "'" << c.input << "'";
    }
    // Bad input stops the run before any output file is created.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
}

TEST_F(ImageTransaction, AnEmptyFileLoadsAsAnEmptyImage)
{
    write_bytes(input, {});
    // It starts at 99, so reading 0 afterwards proves that the edit ran on an empty image.
    std::size_t seen_size = 99;
    const auto note_size = [&seen_size](RomImage& image) {
        seen_size = image.bytes.size();
        return IMAGE_DONE;
    };
    EXPECT_EQ(run_image_transaction(input.c_str(), output.c_str(), note_size), IMAGE_DONE);
    EXPECT_EQ(seen_size, 0u);
    // The empty result is still written as an empty output file.
    EXPECT_EQ(read_bytes(output), Bytes{});
    // The operations refuse an empty image in place: it has no entry word, no 0xFF run and no room
    // for a record.
    EXPECT_EQ(trim_ffs(input.c_str(), input.c_str()), IMAGE_REFUSED);
    EXPECT_EQ(remove_intro(input.c_str(), input.c_str(), 0xFF), IMAGE_REFUSED);
    EXPECT_EQ(multirom_patch(input.c_str(), input.c_str()), IMAGE_REFUSED);
}

TEST_F(ImageTransaction, DifferentlySpelledPathsToTheInputEndWithTheEditedImage)
{
    // The relative target resolves against the link's folder, so link.gba points at game.gba.
    ASSERT_EQ(symlink("game.gba", folder.file("link.gba").c_str()), 0);
    const std::string spellings[] = {folder.path() + "/./game.gba", folder.path() + "//game.gba",
                                     folder.file("link.gba")};
    // Every spelling names the input file, so each run works in place and the flips add up: after
    // the first spelling the bytes are flipped, after the second they are GAME again, after the
    // third flipped once more.
    Bytes expected = GAME;
    for (const std::string& spelling : spellings) {
        ASSERT_EQ(run_image_transaction(input.c_str(), spelling.c_str(), flip_first_byte), IMAGE_DONE) << spelling;
        expected = flipped(expected);
        EXPECT_EQ(read_bytes(input), expected) << spelling;
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"game.gba", "link.gba"}));
}

TEST_F(ImageTransaction, AHardLinkedOutputGetsTheResultWithoutTheInputBeingEmptied)
{
    // Output and input share one inode, so truncating the output and writing into it would change
    // the input too; the input staying GAME means the output was replaced by a new file.
    ASSERT_EQ(link(input.c_str(), output.c_str()), 0);
    EXPECT_EQ(run_image_transaction(input.c_str(), output.c_str(), flip_first_byte), IMAGE_DONE);
    EXPECT_EQ(read_bytes(output), flipped(GAME));
    EXPECT_EQ(read_bytes(input), GAME);
}

TEST_F(ImageTransaction, ASymbolicLinkOutputStaysALinkAndItsTargetIsReplaced)
{
    const std::string target = folder.file("target.gba");
    write_bytes(target, Bytes(10, 0x42));
    ASSERT_EQ(symlink("target.gba", output.c_str()), 0);
    EXPECT_EQ(run_image_transaction(input.c_str(), output.c_str(), flip_first_byte), IMAGE_DONE);
    struct stat info {};
    // lstat does not follow the link, so this checks that the link itself was kept.
    ASSERT_EQ(lstat(output.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_bytes(target), flipped(GAME));
}

TEST_F(ImageTransaction, AnExistingOutputKeepsItsPermissionBits)
{
    // Each mode is set on a freshly written output, and the replacement must carry it over.
    for (const mode_t mode : {mode_t{0640}, mode_t{0755}, mode_t{0600}}) {
        write_bytes(output, Bytes(10, 0x42));
        ASSERT_EQ(chmod(output.c_str(), mode), 0);
        ASSERT_EQ(run_image_transaction(input.c_str(), output.c_str(), flip_first_byte), IMAGE_DONE);
        struct stat info {};
        ASSERT_EQ(stat(output.c_str(), &info), 0);
        // The 07777 mask drops the file type bits and keeps the permission, setuid, setgid and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

TEST_F(ImageTransaction, AnUnwritableOutputIsAWriteFailureThatLeavesTheOutputPathAlone)
{
    // An existing folder cannot be replaced by a file.
    ASSERT_EQ(mkdir(folder.file("folder.gba").c_str(), 0755), 0);
    const std::string outputs[] = {
        folder.file("no/such/folder/out.gba"),
        folder.file("folder.gba"),  // a folder cannot be replaced by an image
        "",
    };
    for (const std::string& bad_output : outputs) {
        EXPECT_EQ(run_image_transaction(input.c_str(), bad_output.c_str(), flip_first_byte), IMAGE_WRITE_FAILED)
            << "'" << bad_output << "'";
    }
    EXPECT_EQ(read_bytes(input), GAME);
    // The input is untouched, folder.gba is still there and no temporary file is left.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"folder.gba", "game.gba"}));
}

// Runs `body` in a child process whose files may grow to `limit` bytes, as on
// a full disk, and returns its exit code.
template <typename Body>
int run_with_file_size_limit(rlim_t limit, Body body)
{
    // Forking keeps the limit and the ignored signal out of the test process.
    const pid_t child = fork();
    if (child == 0) {
        // By default a write past the limit raises SIGXFSZ, which kills the process.
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a dead process
        const rlimit small{limit, limit};
        // Soft and hard limits are equal, so the child cannot raise them again.
        setrlimit(RLIMIT_FSIZE, &small);
        // _exit ends the child without unwinding or running atexit handlers, so the child's copy
        // of the fixture does not delete the shared folder.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ends by signal gives -1, which is told apart from a returned ImageResult.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ImageTransaction, AFullDiskIsAWriteFailureThatKeepsTheOriginalBytesAndLeavesNoTemporaryFile)
{
    write_bytes(output, Bytes(10, 0x42));
    const char* in = input.c_str();
    const char* out = output.c_str();
    // A limit of 0x100 bytes is below GAME's 0x400, so the write fails partway, in place and in
    // separate mode.
    EXPECT_EQ(run_with_file_size_limit(0x100, [in] { return int{trim_ffs(in, in)}; }), IMAGE_WRITE_FAILED);
    EXPECT_EQ(run_with_file_size_limit(0x100, [in, out] { return int{multirom_patch(in, out)}; }),
              IMAGE_WRITE_FAILED);
    EXPECT_EQ(read_bytes(input), GAME);
    EXPECT_EQ(read_bytes(output), Bytes(10, 0x42));
    // After both failures the listing must hold only the two original files.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"game.gba", "out.gba"}));
}

TEST_F(ImageTransaction, AFileOf2GiBOrMoreIsAReadFailureWithoutLoadingIt)
{
    const std::string huge = folder.file("huge.gba");
    write_bytes(huge, {});
    // 1 << 31 is exactly 2 GiB, the smallest size that must be rejected.
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 31), 0);  // sparse: takes no disk space
    bool edited = false;
    const auto note_edit = [&edited](RomImage&) {
        edited = true;
        return IMAGE_DONE;
    };
    EXPECT_EQ(run_image_transaction(huge.c_str(), output.c_str(), note_edit), IMAGE_READ_FAILED);
    // The edit never runs and no output appears, so the size is checked before loading.
    EXPECT_FALSE(edited);
    EXPECT_FALSE(file_exists(output));
}

TEST(LoadImage, AShortReadIsAReadFailureNotAnImagePaddedWithZeros)
{
    // Kernel attribute files claim a size of a page but hold a few bytes.
    const char* short_file = "/sys/devices/system/cpu/online";
    // The file is probed first so the test is skipped rather than failed where /sys is
    // unavailable.
    if (std::FILE* probe = std::fopen(short_file, "rb")) {
        std::fclose(probe);
    } else {
        GTEST_SKIP() << short_file << " is not readable here";
    }
    RomImage image;
    EXPECT_EQ(load_image(short_file, image), IMAGE_READ_FAILED);
}

TEST(LoadImage, ReadsTheWholeFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("a.bin");
    write_bytes(path, GAME);
    RomImage image;
    ASSERT_EQ(load_image(path.c_str(), image), IMAGE_DONE);
    EXPECT_EQ(image.bytes, GAME);
}

TEST(SaveImage, CreatesANewFileWithTheUsualPermissions)
{
    TemporaryFolder folder;
    const std::string path = folder.file("new.gba");
    // With umask 022 a new file made with mode 0666 ends up 0644; the old mask is restored before
    // any assertion can return early.
    const mode_t old_mask = umask(022);
    const ImageResult saved = save_image(path.c_str(), RomImage{GAME});
    umask(old_mask);
    ASSERT_EQ(saved, IMAGE_DONE);
    EXPECT_EQ(read_bytes(path), GAME);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

}  // namespace
