#include <windows.h>

#include <io.h>

#include <cstring>
#include <string>

#include "file_access.h"

namespace {

constexpr char TEMPORARY_PREFIX[] = "cpt";

// The folder part of an ANSI path. A backslash can be the second byte of a
// double-byte character in East Asian code pages, so lead bytes are skipped.
std::string folder_of(const char* path)
{
    const char* end_of_folder = nullptr;
    for (const char* at = path; *at != '\0'; ++at) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*at)) && at[1] != '\0') {
            ++at;
            continue;
        }
        if (*at == '\\' || *at == '/' || *at == ':') {
            end_of_folder = at;
        }
    }
    if (end_of_folder == nullptr) {
        return ".";
    }
    // Keep a drive's colon or a root's separator: "C:" and "\" are folders too.
    const bool keep_separator = *end_of_folder == ':' || end_of_folder == path ||
                                (end_of_folder == path + 2 && path[1] == ':');
    return std::string(path, end_of_folder + (keep_separator ? 1 : 0));
}

bool write_file(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(data, 1, size, file) == size;
    written = written && std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::FILE* open_image_for_reading(const char* path)
{
    // The C library opens files shared and refuses to open a folder.
    return std::fopen(path, "rb");
}

bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size)
{
    if (path == nullptr || *path == '\0') {
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder_of(path).c_str(), TEMPORARY_PREFIX, 0, temporary) == 0) {
        return false;
    }
    if (!write_file(temporary, data, size) ||
        !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary);
        return false;
    }
    return true;
}
