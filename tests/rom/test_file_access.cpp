// The safe write at its edges, on real files: what is not a regular file,
// edits that race with other programs and with a second cartpatch, owners,
// the longest names, symbolic link loops and interruptions.
#include "file_access.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "image_transaction.h"
#include "test_files.h"

namespace {

// The file each test starts from: 0x400 bytes with code bytes up to 0x2F3 and 0xFF after that. The
// fixture writes it as game.gba, and many tests end by checking that game.gba still holds exactly
// these bytes.
const Bytes GAME = plain_cartridge(0x400, 0x2F3);
// An edit that is easy to count: it adds one to a byte of the header.
constexpr std::size_t COUNTER_OFFSET = 0x10;

// Each run that lands raises the byte at COUNTER_OFFSET by one, so the file itself shows how many
// edits took effect. at() throws rather than writing past a short image.
ImageResult count_up(RomImage& image)
{
    ++image.bytes.at(COUNTER_OFFSET);
    return IMAGE_DONE;
}

// Fails the test instead of hanging it when something blocks.
class Deadline {
public:
    // SIGALRM arrives after the given seconds, and by default it ends the process. An open or read
    // that blocks therefore stops the test binary instead of hanging it. The destructor cancels
    // the alarm by setting it to zero.
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};
constexpr unsigned BLOCKING_LIMIT_SECONDS = 20;

// Members are set up in the order they are declared, so the folder exists before put() writes
// game.gba into it. out.gba is only a path: the fixture never creates it.
class FileAccess : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string game = folder.put("game.gba", GAME);
    std::string output = folder.file("out.gba");
    ImageFailure failure;

    // Always passes &failure, so a test can inspect why the last edit failed; the edit defaults to
    // count_up.
    ImageResult edit(const std::string& in, const std::string& out, const ImageEdit& change = count_up)
    {
        return run_image_transaction(in.c_str(), out.c_str(), change, &failure);
    }
};

TEST_F(FileAccess, WhatIsNotARegularFileIsBadInputAtOnce)
{
    const std::string fifo = folder.file("fifo.gba");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socket_path = folder.file("socket.gba");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array that must also hold the terminating zero, which is why the size
    // has to be strictly smaller.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A FIFO that a writer holds open as well: reading it would wait for data.
    const std::string fed_fifo = folder.file("fed.gba");
    ASSERT_EQ(mkfifo(fed_fifo.c_str(), 0644), 0);
    // Opening a FIFO for writing blocks until a reader exists. The non-blocking reader is opened
    // first, so the write-only open returns at once and the FIFO has a live writer.
    const int reader = open(fed_fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(fed_fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);

    const struct {
        std::string path;
        ImageFailure expected;
    } cases[] = {
        {fifo, failure_of(FAILURE_NOT_A_FILE)},
        {fed_fifo, failure_of(FAILURE_NOT_A_FILE)},
        {"/dev/zero", failure_of(FAILURE_NOT_A_FILE)},
        {"/dev/null", failure_of(FAILURE_NOT_A_FILE)},
        {socket_path, system_failure(ENXIO)},  // a socket cannot even be opened
        {folder.path(), system_failure(EISDIR)},
        {folder.file("missing.gba"), system_failure(ENOENT)},
    };
    // One deadline covers every case, so any open or read that waits on a FIFO fails the whole
    // test.
    const Deadline deadline(BLOCKING_LIMIT_SECONDS);
    for (const auto& c : cases) {
        // Each path is tried once as an in-place edit and once with out.gba as the output; both
        // must be refused before anything is written.
        for (const std::string& out : {c.path, output}) {
            // Resetting the failure keeps a cause left over from the previous case from satisfying
            // the checks.
            failure = {};
            EXPECT_EQ(edit(c.path, out), IMAGE_BAD_INPUT) << c.path;
            EXPECT_EQ(failure.cause, c.expected.cause) << c.path;
            EXPECT_EQ(failure.system_error, c.expected.system_error) << c.path;
        }
        RomImage image;
        EXPECT_EQ(load_image(c.path.c_str(), image), IMAGE_BAD_INPUT) << c.path;
    }
    close(writer);
    close(reader);
    close(listener);
    // Only the test's own four files remain: no temporary file was left behind, and out.gba was
    // never created.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"fed.gba", "fifo.gba", "game.gba", "socket.gba"}));
    EXPECT_EQ(read_bytes(game), GAME);
}

TEST_F(FileAccess, AFileChangedByAnotherProgramDuringAnInPlaceEditIsNotReplaced)
{
    // UTIME_OMIT leaves the access time alone, and the modification time is pinned to one fixed
    // second. Going from 1 to 2 nanoseconds is then a change that only the nanoseconds show.
    const auto set_modified_time = [](const std::string& path, long nanoseconds) {
        const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } changes[] = {
        {"append",
         [](const std::string& path) {
             Bytes longer = read_bytes(path);
             longer.push_back(0x42);
             write_bytes(path, longer);
         }},
        {"truncate", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0x200), 0); }},
        {"same size, new time",
         [&set_modified_time](const std::string& path) { set_modified_time(path, 2); }},
        {"another file renamed over it",
         [this](const std::string& path) {
             // The new file has the same bytes and size as the old one, so only the file's
             // identity differs.
             const std::string other = folder.put("other.tmp", GAME);
             ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
         }},
    };
    for (const auto& c : changes) {
        Bytes changed;
        // The change runs inside the edit, after the input was read and before the write. The
        // bytes it leaves behind are what the file must still hold afterwards.
        const auto change_then_count = [&](RomImage& image) {
            c.change(game);
            changed = read_bytes(game);
            return count_up(image);
        };
        // Naming the output once verbatim and once through "/./" means the in-place case must be
        // recognised without comparing spellings.
        for (const std::string& spelling : {game, folder.path() + "/./game.gba"}) {
            // Each pass restores the bytes and a known modification time, so the previous pass's
            // change does not carry over.
            write_bytes(game, GAME);
            set_modified_time(game, 1);
            failure = {};
            EXPECT_EQ(edit(game, spelling, change_then_count), IMAGE_WRITE_FAILED) << c.what;
            EXPECT_EQ(failure.cause, FAILURE_FILE_CHANGED) << c.what;
            EXPECT_EQ(failure_reason(failure), "the file changed while it was being edited");
            EXPECT_EQ(read_bytes(game), changed) << c.what;
        }
        // No temporary file survives a refused write.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"}) << c.what;
    }
}

// Starts `count` children that each run `body` as soon as all are ready, and
// returns their exit codes.
std::vector<int> run_at_once(int count, const std::function<int()>& body)
{
    // The pipe acts as a start gate. Each child blocks in read until every write end is closed;
    // the children close their copies, and the parent closes its own only after forking all of
    // them. All children then see end of file at nearly the same moment. If pipe fails, the empty
    // result matches no expected list of codes.
    int ready[2];
    if (pipe(ready) != 0) {
        return {};
    }
    std::vector<pid_t> children;
    for (int child = 0; child < count; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[1]);
            char go = 0;
            (void)!read(ready[0], &go, 1);  // returns when the parent closes its end
            // _exit keeps the child from running the exit handlers and static destructors it
            // inherited from the test process.
            _exit(body());
        }
        children.push_back(pid);
    }
    close(ready[0]);
    close(ready[1]);
    std::vector<int> codes;
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reports -1, which matches no expected result.
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

// If either run wrote over the other's edit, a round would add 1 instead of 2, and the counter
// check would catch it in that same round.
TEST_F(FileAccess, TwoRunsOnOneFileAtOnceNeverLoseAnEdit)
{
    constexpr int ROUNDS = 50;
    constexpr int RUNS_AT_ONCE = 2;
    // A pause while the image is in memory gives the other run every chance
    // to slip in between our read and our write.
    const auto slow_count_up = [](RomImage& image) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return count_up(image);
    };
    const char* path = game.c_str();
    for (int round = 1; round <= ROUNDS; ++round) {
        const std::vector<int> codes =
            run_at_once(RUNS_AT_ONCE, [&] { return int{run_image_transaction(path, path, slow_count_up)}; });
        ASSERT_EQ(codes, std::vector<int>(RUNS_AT_ONCE, IMAGE_DONE));
        // After round r the byte is its starting value plus 2r. It starts at 0x10*7+1 = 113, and
        // round 50 brings it to 213, so the uint8_t cast matches the file's byte arithmetic
        // without wrapping.
        ASSERT_EQ(read_bytes(game).at(COUNTER_OFFSET), static_cast<std::uint8_t>(GAME[COUNTER_OFFSET] + RUNS_AT_ONCE * round))
            << "round " << round;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
}

constexpr uid_t OTHER_USER = 4321;
constexpr gid_t OTHER_GROUP = 4321;
constexpr uid_t NOBODY = 65534;

// Runs `body` in a child process as the user nobody; its result, or 99 when
// the child could not become nobody.
int as_nobody(const std::function<int()>& body)
{
    return run_at_once(1, [&body] {
        // The groups and the gid have to be dropped while the process is still root, since after
        // setuid it can no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
            return 99;
        }
        return body();
    }).at(0);
}

TEST_F(FileAccess, AnotherUsersFileKeepsItsOwnerAndGroupWhenRootEditsIt)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file away";
    }
    ASSERT_EQ(chown(game.c_str(), OTHER_USER, OTHER_GROUP), 0);
    ASSERT_EQ(chmod(game.c_str(), 0640), 0);
    EXPECT_EQ(edit(game, game), IMAGE_DONE);
    // The output already exists and belongs to the other user, so the edit replaces a file it does
    // not own.
    write_bytes(output, {});
    ASSERT_EQ(chown(output.c_str(), OTHER_USER, OTHER_GROUP), 0);
    EXPECT_EQ(edit(game, output), IMAGE_DONE);
    for (const std::string& path : {game, output}) {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, OTHER_USER) << path;
        EXPECT_EQ(info.st_gid, OTHER_GROUP) << path;
    }
}

TEST_F(FileAccess, AUserWhoCannotKeepTheGroupStillGetsTheEdit)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    // The file belongs to the user but to a group they are not in.
    ASSERT_EQ(chown(folder.path().c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(game.c_str(), NOBODY, OTHER_GROUP), 0);
    const char* path = game.c_str();
    EXPECT_EQ(as_nobody([path] { return int{run_image_transaction(path, path, count_up)}; }), IMAGE_DONE);
    EXPECT_EQ(read_bytes(game).at(COUNTER_OFFSET), GAME[COUNTER_OFFSET] + 1);
}

// A 10-byte backup already exists, so the transaction has to replace it.
TEST_F(FileAccess, ABackupKeepsTheOldBytesAndReplacesAnOlderBackup)
{
    const std::string backup = folder.put("game.gba.bak", Bytes(10, 0x42));
    TransactionOptions options;
    options.backup_path = backup.c_str();
    struct stat before {};
    ASSERT_EQ(stat(game.c_str(), &before), 0);
    EXPECT_EQ(run_image_transaction(game.c_str(), game.c_str(), count_up, &failure, options), IMAGE_DONE);
    EXPECT_EQ(read_bytes(backup), GAME);
    EXPECT_EQ(read_bytes(game).at(COUNTER_OFFSET), GAME[COUNTER_OFFSET] + 1);
    struct stat kept {};
    ASSERT_EQ(stat(backup.c_str(), &kept), 0);
    // A matching inode shows the backup is the original file under a second name, not a copy of
    // its bytes.
    EXPECT_EQ(kept.st_ino, before.st_ino) << "the old file itself, under a second name";
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"game.gba", "game.gba.bak"}));
}

TEST_F(FileAccess, WhereALinkIsRefusedTheBackupIsACopy)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    std::FILE* setting = std::fopen("/proc/sys/fs/protected_hardlinks", "r");
    // Only a setting whose first character is '1' counts as enabled; a missing file counts as off.
    const bool links_protected = setting != nullptr && std::fgetc(setting) == '1';
    if (setting != nullptr) {
        std::fclose(setting);
    }
    if (!links_protected) {
        GTEST_SKIP() << "needs fs.protected_hardlinks, which refuses a link to another user's file";
    }
    // Another user's file that nobody may read but not write, in nobody's folder.
    ASSERT_EQ(chown(folder.path().c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(game.c_str(), OTHER_USER, OTHER_GROUP), 0);
    ASSERT_EQ(chmod(game.c_str(), 0644), 0);
    const std::string backup = folder.file("game.gba.bak");
    const char* path = game.c_str();
    const char* backup_path = backup.c_str();
    EXPECT_EQ(as_nobody([path, backup_path] {
                  TransactionOptions options;
                  options.backup_path = backup_path;
                  return int{run_image_transaction(path, path, count_up, nullptr, options)};
              }),
              IMAGE_DONE);
    EXPECT_EQ(read_bytes(backup), GAME);
    struct stat kept {};
    ASSERT_EQ(stat(backup.c_str(), &kept), 0);
    // A copy made by nobody belongs to nobody but keeps the original's mode bits.
    EXPECT_EQ(kept.st_uid, NOBODY) << "a copy, not the other user's file under a second name";
    EXPECT_EQ(kept.st_mode & 07777, 0644u);
    EXPECT_EQ(read_bytes(game).at(COUNTER_OFFSET), GAME[COUNTER_OFFSET] + 1);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"game.gba", "game.gba.bak"}));
}

TEST_F(FileAccess, NamesOfEveryLegalLengthCanBeEdited)
{
    constexpr std::size_t LONGEST_NAME = 255;
    // The longest names leave no spare length in the folder, so every name the transaction makes
    // beside the file must still fit the limit.
    for (const std::size_t length : {std::size_t{240}, LONGEST_NAME}) {
        const std::string name = std::string(length - 4, 'n') + ".gba";
        const std::string path = folder.put(name, GAME);
        const std::string copy = folder.file(std::string(length - 4, 'c') + ".gba");
        EXPECT_EQ(edit(path, path), IMAGE_DONE) << length;
        EXPECT_EQ(edit(path, copy), IMAGE_DONE) << length;
        // +2 because the in-place edit added one, and the copy was made from the already edited
        // file and added one more.
        EXPECT_EQ(read_bytes(copy).at(COUNTER_OFFSET), GAME[COUNTER_OFFSET] + 2) << length;
        unlink(path.c_str());
        unlink(copy.c_str());
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
}

TEST_F(FileAccess, ASymbolicLinkLoopAtTheOutputIsAWriteFailureThatReplacesNothing)
{
    // a.gba and b.gba point at each other, so opening either fails with ELOOP.
    ASSERT_EQ(symlink("b.gba", folder.file("a.gba").c_str()), 0);
    ASSERT_EQ(symlink("a.gba", folder.file("b.gba").c_str()), 0);
    EXPECT_EQ(edit(game, folder.file("a.gba")), IMAGE_WRITE_FAILED);
    EXPECT_EQ(failure.cause, FAILURE_SYSTEM);
    EXPECT_EQ(failure.system_error, static_cast<std::uint32_t>(ELOOP));
    // lstat looks at the links themselves: both must still be symbolic links and must not have
    // been replaced by a regular file.
    for (const char* name : {"a.gba", "b.gba"}) {
        struct stat info {};
        ASSERT_EQ(lstat(folder.file(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.gba", "b.gba", "game.gba"}));
}

TEST_F(FileAccess, AFileSizeLimitIsAWriteFailureNotADeadProcess)
{
    const char* path = game.c_str();
    // The limit of 0x100 bytes is below the 0x400-byte image, so the write fails. The child
    // returns 0 only when the transaction reports a write failure caused by EFBIG. If the process
    // died instead, run_at_once would report -1.
    const std::vector<int> codes = run_at_once(1, [path] {
        prepare_for_interruptions();
        const rlimit small{0x100, 0x100};
        setrlimit(RLIMIT_FSIZE, &small);
        ImageFailure why;
        const ImageResult result = run_image_transaction(path, path, count_up, &why);
        return result == IMAGE_WRITE_FAILED && why.system_error == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(codes, std::vector<int>{0});
    // The failed write leaves the original bytes in place and no partial file in the folder.
    EXPECT_EQ(read_bytes(game), GAME);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
}

}  // namespace
