/*
 * Lists folders for -r with FindFirstFileW and FindNextFileW on wide names, recursing into each
 * subfolder that is not a reparse point. Each name found is narrowed together with whether it
 * converted exactly. A subfolder whose name is not exact goes to unlisted with
 * FAILURE_NAME_UNUSABLE rather than being entered; a file whose name is not exact is still added,
 * marked so.
 */
#include <windows.h>

#include <vector>

#include "file_name_text.h"
#include "folder_walk.h"
#include "path_parts.h"

namespace {

constexpr char ALL_ENTRIES[] = "*";

bool is_dot_entry(const wchar_t* name)
{
    // name[1] is read only when name[0] is a dot, and name[2] only when name[1] is too, so no read
    // passes the terminator.
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

void walk(const std::string& folder, std::vector<ProgramArgument>& found, std::vector<UnlistedFolder>& unlisted)
{
    // path_in_folder adds no second separator to "C:\\" or "roms\\".
    const std::wstring pattern = wide_file_name(path_in_folder(folder, ALL_ENTRIES));
    WIN32_FIND_DATAW entry;
    // For the folder "roms", the pattern is path_in_folder("roms", "*"), which matches every
    // entry.
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        // A folder that cannot be searched is recorded with GetLastError's reason, and the
        // caller's walk goes on.
        unlisted.push_back({folder, system_failure(GetLastError())});
        return;
    }
    do {
        if (is_dot_entry(entry.cFileName)) {
            continue;
        }
        const ProgramArgument name = narrow_argument(entry.cFileName);
        const ProgramArgument path = {path_in_folder(folder, name.text), name.exact};
        const bool folder_entry = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Junctions and folder links are not entered: one leading back up the
        // tree would never end, and the folder they name is listed where it is.
        const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (folder_entry && !link && !name.exact) {
            unlisted.push_back({path.text, failure_of(FAILURE_NAME_UNUSABLE)});
        } else if (folder_entry && !link) {
            walk(path.text, found, unlisted);
        } else if (!folder_entry && has_image_extension(name.text)) {
            found.push_back(path);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

}  // namespace

bool is_folder(const char* path)
{
    const DWORD attributes = GetFileAttributesW(wide_file_name(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void find_image_files(const std::string& folder, std::vector<ProgramArgument>& found,
                      std::vector<UnlistedFolder>& unlisted)
{
    walk(folder, found, unlisted);
}
