#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "file_access.h"

namespace {

// Linux gives up on link chains after 40 hops; so do we.
constexpr int MAX_LINK_HOPS = 40;
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PERMISSION_BITS = 07777;

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file a chain of symbolic links finally names (which need not
// exist yet), or the path itself when it is no link.
std::string follow_links(std::string path)
{
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
            return path;
        }
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : folder_of(path) + "/" + next;
    }
    return path;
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

// Creates a fresh, empty file beside `target` that nobody else can have open.
int create_temporary_beside(const std::string& target, std::string& temporary_path)
{
    const std::string prefix = folder_of(target) + "/." + name_of(target) + ".cartpatch-";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        temporary_path = prefix + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int descriptor = open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

void sync_folder(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);  // best effort: the rename itself has already succeeded
        close(descriptor);
    }
}

}  // namespace

std::FILE* open_image_for_reading(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size)
{
    if (path == nullptr || *path == '\0') {
        return false;
    }
    const std::string target = follow_links(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return false;
    }

    std::string temporary;
    const int descriptor = create_temporary_beside(target, temporary);
    if (descriptor < 0) {
        return false;
    }
    bool written = write_all(descriptor, data, size);
    if (written && exists) {
        written = fchmod(descriptor, existing.st_mode & PERMISSION_BITS) == 0;
    }
    written = written && fsync(descriptor) == 0;
    written = close(descriptor) == 0 && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    sync_folder(folder_of(target));
    return true;
}
