#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include "file_access.h"

namespace {

// Linux gives up on link chains after 40 hops; so do we.
constexpr int MAX_LINK_HOPS = 40;
// A file that keeps being replaced under us while we wait for its lock.
constexpr int LOCK_ATTEMPTS = 100;
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PERMISSION_BITS = 07777;
constexpr long NANOSECONDS_PER_SECOND = 1000000000L;
constexpr std::size_t COPY_CHUNK = 1 << 16;

constexpr int INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files this process has on disk right now, for the signal
// handler to remove. A slot is filled while the interruptions are blocked, and
// only then marked in use, so the handler never sees half a path.
constexpr int TEMPORARY_SLOTS = 2;  // the new image and a backup link
constexpr std::size_t TEMPORARY_PATH_CAPACITY = PATH_MAX;
volatile std::sig_atomic_t g_temporary_in_use[TEMPORARY_SLOTS] = {};
char g_temporary_paths[TEMPORARY_SLOTS][TEMPORARY_PATH_CAPACITY];

extern "C" void remove_temporaries_then_die(int signal_number)
{
    for (int slot = 0; slot < TEMPORARY_SLOTS; ++slot) {
        if (g_temporary_in_use[slot] != 0) {
            unlink(g_temporary_paths[slot]);
        }
    }
    // The signal is blocked while its handler runs; it is delivered again, to
    // the default action, as soon as the handler returns.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Holds off the interruptions for the life of the object.
class InterruptionsHeld {
public:
    InterruptionsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : INTERRUPTIONS) {
            sigaddset(&held, signal_number);
        }
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    sigset_t previous_{};
};

ImageFailure last_system_failure()
{
    return system_failure(static_cast<std::uint32_t>(errno));
}

FileState state_of(const struct stat& info)
{
    FileState state;
    state.volume = static_cast<std::uint64_t>(info.st_dev);
    state.file_id = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::int64_t>(info.st_size);
    state.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * NANOSECONDS_PER_SECOND + info.st_mtim.tv_nsec;
    return state;
}

// The reason a file of this kind cannot be an image.
ImageFailure not_an_image_file(const struct stat& info)
{
    return S_ISDIR(info.st_mode) ? system_failure(EISDIR) : failure_of(FAILURE_NOT_A_FILE);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path of the file a chain of symbolic links finally names (which need not
// exist yet), or the path itself when it is no link. False for a loop.
bool follow_links(std::string& path, ImageFailure& failure)
{
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
            failure = length < 0 ? last_system_failure() : system_failure(ENAMETOOLONG);
            return false;
        }
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : folder_of(path) + "/" + next;
    }
    failure = system_failure(ELOOP);
    return false;
}

bool write_all(int descriptor, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string temporary_name_in(const std::string& folder)
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t entropy =
        static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
    return folder + "/" + temporary_file_name(entropy);
}

// Copies the file at `source` into the open `destination`; false with errno set.
bool copy_bytes(const std::string& source, int destination)
{
    const int descriptor = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    static std::uint8_t chunk[COPY_CHUNK];
    bool copied = true;
    for (;;) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        if (!write_all(destination, chunk, static_cast<std::size_t>(got))) {
            copied = false;
            break;
        }
    }
    const int reason = errno;
    close(descriptor);
    errno = reason;
    return copied;
}

// A new file at `copy_path` with the bytes and permission bits of `source`;
// false with errno set (EEXIST: the name is taken), and nothing left behind.
bool copy_to_new_file(const std::string& source, const std::string& copy_path)
{
    struct stat info {};
    if (stat(source.c_str(), &info) != 0) {
        return false;
    }
    const int descriptor = open(copy_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    if (descriptor < 0) {
        return false;
    }
    bool copied = copy_bytes(source, descriptor) && fchmod(descriptor, info.st_mode & PERMISSION_BITS) == 0;
    copied = close(descriptor) == 0 && copied;
    if (!copied) {
        const int reason = errno;
        unlink(copy_path.c_str());
        errno = reason;
    }
    return copied;
}

// A temporary file on disk, removed again unless it is kept by being renamed.
class TemporaryFile {
public:
    explicit TemporaryFile(int slot) : slot_(slot) {}
    ~TemporaryFile()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        if (!path_.empty()) {
            InterruptionsHeld held;
            unlink(path_.c_str());
            g_temporary_in_use[slot_] = 0;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates a fresh, empty file in `folder` that nobody else can have open.
    bool create_in(const std::string& folder, ImageFailure& failure)
    {
        return make_in(folder, failure, [this](const std::string& candidate) {
            descriptor_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
            return descriptor_ >= 0;
        });
    }

    // Gives the file at `existing` a second name in `folder`; false, with the
    // system's error, where the file system has no such names.
    bool link_in(const std::string& folder, const std::string& existing, ImageFailure& failure)
    {
        return make_in(folder, failure, [&existing](const std::string& candidate) {
            return link(existing.c_str(), candidate.c_str()) == 0;
        });
    }

    // A copy of the file at `existing`, permission bits included, in `folder`.
    bool copy_in(const std::string& folder, const std::string& existing, ImageFailure& failure)
    {
        return make_in(folder, failure, [&existing](const std::string& candidate) {
            return copy_to_new_file(existing, candidate);
        });
    }

    // Moves the file to `target`, which it replaces; it is then no longer
    // temporary.
    bool rename_to(const std::string& target, ImageFailure& failure)
    {
        InterruptionsHeld held;
        if (rename(path_.c_str(), target.c_str()) != 0) {
            failure = last_system_failure();
            return false;
        }
        g_temporary_in_use[slot_] = 0;
        path_.clear();
        return true;
    }

    bool close_file(ImageFailure& failure)
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        if (close(descriptor) != 0) {
            failure = last_system_failure();
            return false;
        }
        return true;
    }

    int descriptor() const { return descriptor_; }

private:
    // Makes the file under a fresh name in `folder` with `make`, which fails
    // with EEXIST when the name is taken; the name is registered for the
    // signal handler in the same step.
    template <typename Make>
    bool make_in(const std::string& folder, ImageFailure& failure, Make make)
    {
        for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
            const std::string candidate = temporary_name_in(folder);
            if (candidate.size() >= TEMPORARY_PATH_CAPACITY) {
                failure = system_failure(ENAMETOOLONG);
                return false;
            }
            InterruptionsHeld held;
            if (make(candidate)) {
                path_ = candidate;
                std::memcpy(g_temporary_paths[slot_], candidate.c_str(), candidate.size() + 1);
                g_temporary_in_use[slot_] = 1;
                return true;
            }
            if (errno != EEXIST) {
                failure = last_system_failure();
                return false;
            }
        }
        failure = system_failure(EEXIST);
        return false;
    }

    int slot_;
    int descriptor_ = -1;
    std::string path_;
};

constexpr int IMAGE_SLOT = 0;
constexpr int BACKUP_SLOT = 1;

void sync_folder(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);  // best effort: the rename itself has already succeeded
        close(descriptor);
    }
}

// Where the file system has no second names for a file, a copy is kept.
bool links_unsupported(const ImageFailure& failure)
{
    const auto error = static_cast<int>(failure.system_error);
    return failure.cause == FAILURE_SYSTEM &&
           (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS);
}

// Keeps the file at `target` under `backup_path` as well, replacing an older
// file of that name: a second name for the same file, or a copy.
bool keep_backup(const std::string& target, const std::string& backup_path, ImageFailure& failure)
{
    TemporaryFile kept(BACKUP_SLOT);
    const std::string folder = folder_of(backup_path);
    if (!kept.link_in(folder, target, failure)) {
        if (!links_unsupported(failure) || !kept.copy_in(folder, target, failure)) {
            return false;
        }
    }
    return kept.rename_to(backup_path, failure);
}

bool write_temporary(TemporaryFile& temporary, const std::uint8_t* data, std::size_t size, const struct stat* existing,
                     ImageFailure& failure)
{
    const int descriptor = temporary.descriptor();
    if (!write_all(descriptor, data, size)) {
        failure = last_system_failure();
        return false;
    }
    if (existing != nullptr) {
        // Like sed -i: keep the owner where we may (as root); a normal user
        // cannot give a file away, and that is no reason to fail. The owner
        // goes first, as changing it clears the set-id bits.
        (void)!fchown(descriptor, existing->st_uid, existing->st_gid);
        if (fchmod(descriptor, existing->st_mode & PERMISSION_BITS) != 0) {
            failure = last_system_failure();
            return false;
        }
    }
    if (fsync(descriptor) != 0) {
        failure = last_system_failure();
        return false;
    }
    return temporary.close_file(failure);
}

bool still_as_expected(const std::string& target, const FileState& expected, ImageFailure& failure)
{
    struct stat now {};
    if (stat(target.c_str(), &now) != 0 || !is_same_state(state_of(now), expected)) {
        failure = failure_of(FAILURE_FILE_CHANGED);
        return false;
    }
    return true;
}

// Waits for cartpatch's edit lock on the open file. Where the file system has
// no such locks, the edit goes ahead without one.
void take_edit_lock(int descriptor)
{
    while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool open_regular_file(const char* path, int& descriptor, struct stat& info, ImageFailure& failure)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        failure = last_system_failure();
        return false;
    }
    if (fstat(descriptor, &info) != 0) {
        failure = last_system_failure();
        close(descriptor);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = not_an_image_file(info);
        close(descriptor);
        return false;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failure = last_system_failure();
        close(descriptor);
        return false;
    }
    return true;
}

// Whether `path` still names the file open as `descriptor`, and its state now.
bool path_names_open_file(const char* path, int descriptor, struct stat& info)
{
    struct stat at_path {};
    return stat(path, &at_path) == 0 && fstat(descriptor, &info) == 0 && at_path.st_dev == info.st_dev &&
           at_path.st_ino == info.st_ino;
}

}  // namespace

bool open_input_file(const char* path, bool lock_for_edit, InputFile& input, ImageFailure& failure)
{
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        int descriptor = -1;
        struct stat info {};
        if (!open_regular_file(path, descriptor, info, failure)) {
            return false;
        }
        if (lock_for_edit) {
            take_edit_lock(descriptor);
            // The run that held the lock may have renamed a new file over the
            // path; then that file is the one to lock and read.
            if (!path_names_open_file(path, descriptor, info)) {
                close(descriptor);
                continue;
            }
        }
        input.handle = descriptor;
        input.state = state_of(info);
        return true;
    }
    failure = failure_of(FAILURE_FILE_CHANGED);
    return false;
}

std::int64_t read_input_some(InputFile& input, std::int64_t offset, std::uint8_t* data, std::size_t size,
                             ImageFailure& failure)
{
    for (;;) {
        const ssize_t got = pread(static_cast<int>(input.handle), data, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            failure = last_system_failure();
            return -1;
        }
    }
}

void finish_reading(InputFile&)
{
    // A POSIX rename replaces an open file; the descriptor holds the lock.
}

void close_input_file(InputFile& input)
{
    if (input.handle >= 0) {
        close(static_cast<int>(input.handle));
        input.handle = -1;
    }
}

bool file_state_at(const char* path, FileState& state)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        return false;
    }
    state = state_of(info);
    return true;
}

bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size,
                           const ReplaceOptions& options, ImageFailure& failure)
{
    if (path == nullptr || *path == '\0') {
        failure = system_failure(ENOENT);
        return false;
    }
    std::string target = path;
    if (!follow_links(target, failure)) {
        return false;
    }
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        failure = not_an_image_file(existing);
        return false;
    }

    TemporaryFile temporary(IMAGE_SLOT);
    if (!temporary.create_in(folder_of(target), failure) ||
        !write_temporary(temporary, data, size, exists ? &existing : nullptr, failure)) {
        return false;
    }
    if (options.expected != nullptr && !still_as_expected(target, *options.expected, failure)) {
        return false;
    }
    if (exists && options.backup_path != nullptr && !keep_backup(target, options.backup_path, failure)) {
        return false;
    }
    if (!temporary.rename_to(target, failure)) {
        return false;
    }
    sync_folder(folder_of(target));
    return true;
}

void prepare_for_interruptions()
{
    // A write past `ulimit -f` then fails with EFBIG instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal_number : INTERRUPTIONS) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;  // started under nohup or the like: stay immune
        }
        struct sigaction handler {};
        handler.sa_handler = remove_temporaries_then_die;
        sigemptyset(&handler.sa_mask);
        for (const int other : INTERRUPTIONS) {
            sigaddset(&handler.sa_mask, other);
        }
        sigaction(signal_number, &handler, nullptr);
    }
}

std::string system_error_text(std::uint32_t system_error)
{
    char buffer[256];
    // GNU strerror_r: returns the text, which need not be in `buffer`.
    return strerror_r(static_cast<int>(system_error), buffer, sizeof buffer);
}
