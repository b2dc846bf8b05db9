/*
 * Lists folders for -r with opendir and readdir, following links through stat. FolderWalk keeps
 * the device and inode of each folder entered, so a folder reached a second time, by a link or
 * otherwise, is not listed again and a loop ends there. A folder that cannot be opened goes to
 * unlisted with errno's reason, and the walk goes on. Every name found is passed on as exact.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "folder_walk.h"
#include "path_parts.h"

namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

class FolderWalk {
public:
    FolderWalk(std::vector<ProgramArgument>& found, std::vector<UnlistedFolder>& unlisted)
        : found_(found), unlisted_(unlisted)
    {
    }

    void enter(const std::string& folder, const struct stat& state)
    {
        // insert's second is false when this identity was entered already, which ends a link loop.
        if (!entered_.insert({state.st_dev, state.st_ino}).second) {
            return;
        }
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr) {
            // errno is read right after opendir fails, before another call can change it.
            unlisted_.push_back({folder, system_failure(static_cast<std::uint32_t>(errno))});
            return;
        }
        while (const dirent* entry = readdir(listing)) {
            visit(folder, entry->d_name);
        }
        closedir(listing);
    }

private:
    void visit(const std::string& folder, const char* name)
    {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            return;
        }
        const std::string path = path_in_folder(folder, name);
        struct stat state {};
        // stat follows links, so a link to a folder is entered. A name whose stat fails still
        // counts when its extension matches.
        const bool known = stat(path.c_str(), &state) == 0;
        if (known && S_ISDIR(state.st_mode)) {
            enter(path, state);
        } else if (has_image_extension(name)) {
            // Whatever it is, the user's pattern named it: a broken link or a
            // FIFO fails with its own reason rather than vanishing.
            found_.push_back({path, true});
        }
    }

    std::vector<ProgramArgument>& found_;
    std::vector<UnlistedFolder>& unlisted_;
    std::set<FolderIdentity> entered_;
};

}  // namespace

bool is_folder(const char* path)
{
    struct stat state {};
    return stat(path, &state) == 0 && S_ISDIR(state.st_mode);
}

void find_image_files(const std::string& folder, std::vector<ProgramArgument>& found,
                      std::vector<UnlistedFolder>& unlisted)
{
    struct stat state {};
    // The starting folder is stat'ed first so that its identity is recorded before anything under
    // it is entered.
    if (stat(folder.c_str(), &state) != 0) {
        unlisted.push_back({folder, system_failure(static_cast<std::uint32_t>(errno))});
        return;
    }
    FolderWalk(found, unlisted).enter(folder, state);
}
