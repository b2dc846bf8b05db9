#include <windows.h>

#include <io.h>

#include <cstring>
#include <string>

#include "file_access.h"

namespace {

constexpr char TEMPORARY_PREFIX[] = "cpt";
constexpr DWORD SHARE_WITH_EVERYONE = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int DWORD_BITS = 32;

ImageFailure last_system_failure()
{
    return system_failure(GetLastError());
}

std::uint64_t joined(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << DWORD_BITS) | low;
}

FileState state_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileState state;
    state.volume = info.dwVolumeSerialNumber;
    state.file_id = joined(info.nFileIndexHigh, info.nFileIndexLow);
    state.size = static_cast<std::int64_t>(joined(info.nFileSizeHigh, info.nFileSizeLow));
    state.modified =
        static_cast<std::int64_t>(joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    return state;
}

HANDLE handle_of(const InputFile& input)
{
    return reinterpret_cast<HANDLE>(input.handle);
}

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

bool open_input_file(const char* path, bool, InputFile& input, ImageFailure& failure)
{
    const HANDLE file = CreateFileA(path, GENERIC_READ, SHARE_WITH_EVERYONE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = last_system_failure();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
        failure = failure_of(FAILURE_NOT_A_FILE);
        CloseHandle(file);
        return false;
    }
    input.handle = reinterpret_cast<std::intptr_t>(file);
    input.state = state_of(info);
    return true;
}

bool read_input_at(InputFile& input, std::int64_t offset, std::uint8_t* data, std::size_t size, ImageFailure& failure)
{
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> DWORD_BITS);
        DWORD got = 0;
        if (!ReadFile(handle_of(input), data, static_cast<DWORD>(size), &got, &at)) {
            failure = GetLastError() == ERROR_HANDLE_EOF ? failure_of(FAILURE_SHORT_READ) : last_system_failure();
            return false;
        }
        if (got == 0) {
            failure = failure_of(FAILURE_SHORT_READ);
            return false;
        }
        data += got;
        offset += got;
        size -= got;
    }
    return true;
}

void finish_reading(InputFile& input)
{
    close_input_file(input);
}

void close_input_file(InputFile& input)
{
    if (input.handle != -1) {
        CloseHandle(handle_of(input));
        input.handle = -1;
    }
}

bool file_state_at(const char* path, FileState& state)
{
    const HANDLE file = CreateFileA(path, 0, SHARE_WITH_EVERYONE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
        state = state_of(info);
    }
    return known;
}

bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size,
                           const ReplaceOptions& options, ImageFailure& failure)
{
    if (path == nullptr || *path == '\0') {
        failure = system_failure(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failure = system_failure(ERROR_DIRECTORY);
        return false;
    }
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder_of(path).c_str(), TEMPORARY_PREFIX, 0, temporary) == 0) {
        failure = last_system_failure();
        return false;
    }
    FileState now;
    if (options.expected != nullptr && (!file_state_at(path, now) || !is_same_state(now, *options.expected))) {
        failure = failure_of(FAILURE_FILE_CHANGED);
        DeleteFileA(temporary);
        return false;
    }
    if (!write_file(temporary, data, size) ||
        !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failure = last_system_failure();
        DeleteFileA(temporary);
        return false;
    }
    return true;
}

void prepare_for_interruptions()
{
}

std::string system_error_text(std::uint32_t system_error)
{
    char buffer[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        system_error, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // The system's messages end in a full stop and a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(system_error) : text;
}
