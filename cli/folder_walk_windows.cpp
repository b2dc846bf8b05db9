#include <windows.h>

#include <vector>

#include "folder_walk.h"
#include "path_parts.h"

namespace {

constexpr char ALL_ENTRIES[] = "*";

std::wstring wide_from_ansi(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return std::wstring(wide.data(), wide.size());
}

// The name in the ANSI code page, and whether it came through exactly: a
// name with characters the code page lacks gets stand-ins that could name
// another file.
ProgramArgument ansi_from_wide(const wchar_t* name)
{
    BOOL used_stand_in = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, nullptr, &used_stand_in);
    if (length <= 0) {
        return {std::string(), false};
    }
    std::vector<char> ansi(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, ansi.data(), length, nullptr, &used_stand_in);
    return {std::string(ansi.data()), used_stand_in == FALSE};
}

bool is_dot_entry(const wchar_t* name)
{
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

void walk(const std::string& folder, std::vector<ProgramArgument>& found, std::vector<UnlistedFolder>& unlisted)
{
    // path_in_folder adds no second separator to "C:\\" or "roms\\".
    const std::wstring pattern = wide_from_ansi(path_in_folder(folder, ALL_ENTRIES));
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        unlisted.push_back({folder, system_failure(GetLastError())});
        return;
    }
    do {
        if (is_dot_entry(entry.cFileName)) {
            continue;
        }
        const ProgramArgument name = ansi_from_wide(entry.cFileName);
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
    const DWORD attributes = GetFileAttributesW(wide_from_ansi(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void find_image_files(const std::string& folder, std::vector<ProgramArgument>& found,
                      std::vector<UnlistedFolder>& unlisted)
{
    walk(folder, found, unlisted);
}
