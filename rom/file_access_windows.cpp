// The Windows side of the file layer, on the wide calls throughout: a narrow
// path is converted once, made absolute, and used as a \\?\ path, so that no
// name is best-fit mapped, no folder is too long for a temporary name, and a
// drive-relative path puts the temporary file beside the real output.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "file_access.h"

namespace {

constexpr DWORD SHARE_WITH_EVERYONE = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int DWORD_BITS = 32;
// A file that keeps being replaced under us while we wait for its lock.
constexpr int LOCK_ATTEMPTS = 100;
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;
// The largest piece handed to one ReadFile or WriteFile.
constexpr DWORD LARGEST_TRANSFER = 1u << 30;

// The attributes a replaced file keeps. Read-only is refused instead: Windows
// will not move a file over it, and Wine would drop it.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Paths given this way bypass the MAX_PATH limit and all name rewriting.
constexpr wchar_t LONG_PATH_PREFIX[] = L"\\\\?\\";
constexpr wchar_t LONG_UNC_PREFIX[] = L"\\\\?\\UNC\\";
constexpr wchar_t UNC_PREFIX[] = L"\\\\";
constexpr wchar_t DEVICE_PREFIX[] = L"\\\\.\\";

// One mutex per file, named after the volume and the file's index, stands for
// cartpatch's edit lock: unlike a byte-range lock it keeps no program from
// reading or writing the file.
constexpr wchar_t EDIT_LOCK_PREFIX[] = L"Local\\cartpatch-edit-";
constexpr wchar_t HEX_DIGITS[] = L"0123456789abcdef";
constexpr int BITS_PER_HEX_DIGIT = 4;
constexpr int VOLUME_DIGITS = 8;
constexpr int FILE_ID_DIGITS = 16;

// The temporary files this process has on disk right now, for the console
// handler to remove. The handler runs on a thread of its own; the lock makes
// it wait while a slot is filled or a file is created or renamed, so that it
// always sees whole paths of files that exist.
constexpr int TEMPORARY_SLOTS = 2;  // the new image and a backup link
constexpr std::size_t TEMPORARY_PATH_CAPACITY = 32768;  // the longest \\?\ path and its NUL
SRWLOCK g_temporary_lock = SRWLOCK_INIT;
bool g_temporary_in_use[TEMPORARY_SLOTS] = {};
wchar_t g_temporary_paths[TEMPORARY_SLOTS][TEMPORARY_PATH_CAPACITY];

constexpr int IMAGE_SLOT = 0;
constexpr int BACKUP_SLOT = 1;

BOOL WINAPI remove_temporaries_then_end(DWORD)
{
    // The lock is never given back: the process ends as soon as the next
    // handler, the system's own, has run, and nothing may be renamed before.
    AcquireSRWLockExclusive(&g_temporary_lock);
    for (int slot = 0; slot < TEMPORARY_SLOTS; ++slot) {
        if (g_temporary_in_use[slot]) {
            DeleteFileW(g_temporary_paths[slot]);
        }
    }
    return FALSE;
}

// Holds off the console handler for the life of the object.
class TemporariesHeld {
public:
    TemporariesHeld() { AcquireSRWLockExclusive(&g_temporary_lock); }
    ~TemporariesHeld() { ReleaseSRWLockExclusive(&g_temporary_lock); }
    TemporariesHeld(const TemporariesHeld&) = delete;
    TemporariesHeld& operator=(const TemporariesHeld&) = delete;
};

// Wide text for paths. Not std::wstring: its library code alone would add a
// seventh to the window program's size.
class WideText {
public:
    WideText() : text_(1, L'\0') {}
    WideText(const wchar_t* text) : WideText() { append(text, std::wcslen(text)); }
    WideText(const wchar_t* text, std::size_t length) : WideText() { append(text, length); }

    const wchar_t* c_str() const { return text_.data(); }
    std::size_t size() const { return text_.size() - 1; }
    bool empty() const { return size() == 0; }
    void clear() { *this = WideText(); }

    bool starts_with(const wchar_t* prefix) const
    {
        const std::size_t length = std::wcslen(prefix);
        return size() >= length && std::wmemcmp(c_str(), prefix, length) == 0;
    }
    // The text before the last backslash; all of it when there is none.
    WideText before_last_backslash() const
    {
        const wchar_t* last = std::wcsrchr(c_str(), L'\\');
        return WideText(c_str(), last == nullptr ? size() : static_cast<std::size_t>(last - c_str()));
    }

    WideText& operator+=(const wchar_t* text)
    {
        append(text, std::wcslen(text));
        return *this;
    }
    WideText& operator+=(wchar_t character)
    {
        append(&character, 1);
        return *this;
    }
    friend WideText operator+(WideText text, const wchar_t* more) { return text += more; }

private:
    void append(const wchar_t* text, std::size_t length)
    {
        text_.insert(text_.end() - 1, text, text + length);
    }

    std::vector<wchar_t> text_;  // always ends in a NUL
};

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

HANDLE handle_of(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

std::intptr_t value_of(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}


// The narrow path as the system's wide text. A path that is not valid text in
// the process's code page names no file we could act on.
bool wide_from_narrow(const char* path, WideText& wide, ImageFailure& failure)
{
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        failure = failure_of(FAILURE_NAME_UNUSABLE);
        return false;
    }
    std::vector<wchar_t> text(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, text.data(), length);
    wide = WideText(text.data());
    return true;
}

// The absolute form of `relative`, as the system resolves it: against the
// current folder, or against the drive's own current folder for "Z:game.gba".
bool full_path_of(const WideText& relative, WideText& full, ImageFailure& failure)
{
    const DWORD needed = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        failure = last_system_failure();
        return false;
    }
    std::vector<wchar_t> text(needed);
    const DWORD length = GetFullPathNameW(relative.c_str(), needed, text.data(), nullptr);
    if (length == 0 || length >= needed) {
        failure = length == 0 ? last_system_failure() : system_failure(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    full = WideText(text.data(), length);
    return true;
}

// The path every file call below takes: absolute and in the \\?\ form. A
// device path (\\.\NUL, which "NUL" resolves to) stays as it is.
bool system_path_of(const char* path, WideText& system_path, ImageFailure& failure)
{
    WideText wide;
    WideText full;
    if (path == nullptr || *path == '\0') {
        failure = system_failure(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!wide_from_narrow(path, wide, failure) || !full_path_of(wide, full, failure)) {
        return false;
    }
    if (full.starts_with(LONG_PATH_PREFIX) || full.starts_with(DEVICE_PREFIX)) {
        system_path = full;
    } else if (full.starts_with(UNC_PREFIX)) {
        system_path = WideText(LONG_UNC_PREFIX) + (full.c_str() + std::wcslen(UNC_PREFIX));
    } else {
        system_path = WideText(LONG_PATH_PREFIX) + full.c_str();
    }
    return true;
}

// The folder part of an absolute \\?\ path, without its last separator.
WideText folder_of(const WideText& system_path)
{
    return system_path.before_last_backslash();
}

HANDLE open_existing(const WideText& path, DWORD access)
{
    // Backup semantics let a folder open too, so that it can be told apart.
    return CreateFileW(path.c_str(), access, SHARE_WITH_EVERYONE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

bool is_regular_file(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileType(file) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens an existing regular file for reading. A folder, device or pipe is
// refused before anything is read from it.
bool open_regular_file(const WideText& path, HANDLE& file, BY_HANDLE_FILE_INFORMATION& info,
                       ImageFailure& failure)
{
    file = open_existing(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        failure = last_system_failure();
        return false;
    }
    if (!GetFileInformationByHandle(file, &info) || !is_regular_file(file, info)) {
        failure = failure_of(FAILURE_NOT_A_FILE);
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        return false;
    }
    return true;
}

bool state_of_path(const WideText& path, FileState& state)
{
    const HANDLE file = open_existing(path, 0);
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

void append_hex(WideText& text, std::uint64_t value, int digits)
{
    for (int digit = digits - 1; digit >= 0; --digit) {
        text += HEX_DIGITS[(value >> (digit * BITS_PER_HEX_DIGIT)) & 0xF];
    }
}

// Waits for cartpatch's edit lock on the file in `state`; null when the lock
// cannot be made, in which case the edit goes ahead without it.
HANDLE take_edit_lock(const FileState& state)
{
    WideText name = EDIT_LOCK_PREFIX;
    append_hex(name, state.volume, VOLUME_DIGITS);
    name += L'-';
    append_hex(name, state.file_id, FILE_ID_DIGITS);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        return nullptr;
    }
    // WAIT_ABANDONED: a run that held the lock ended without giving it back;
    // the lock is ours now all the same.
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

void release_edit_lock(HANDLE mutex)
{
    if (mutex != nullptr) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}

WideText temporary_name_in(const WideText& folder)
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::uint64_t entropy =
        static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
    WideText name = folder + L"\\";
    for (const char character : temporary_file_name(entropy)) {
        name += static_cast<wchar_t>(character);  // the name is plain ASCII
    }
    return name;
}

bool is_name_taken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// A temporary file on disk, removed again unless it is kept by being renamed.
class TemporaryFile {
public:
    explicit TemporaryFile(int slot) : slot_(slot) {}
    ~TemporaryFile()
    {
        close_handle();
        if (!path_.empty()) {
            TemporariesHeld held;
            DeleteFileW(path_.c_str());
            g_temporary_in_use[slot_] = false;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates a fresh, empty file in `folder` that nobody else can have open.
    // It may be deleted while open, so that an interruption can remove it.
    bool create_in(const WideText& folder, ImageFailure& failure)
    {
        return make_in(folder, failure, [this](const WideText& candidate) {
            handle_ = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            return handle_ != INVALID_HANDLE_VALUE;
        });
    }

    // Gives the file at `existing` a second name in `folder`; false, with the
    // system's error, where the file system has no such names.
    bool link_in(const WideText& folder, const WideText& existing, ImageFailure& failure)
    {
        return make_in(folder, failure, [&existing](const WideText& candidate) {
            return CreateHardLinkW(candidate.c_str(), existing.c_str(), nullptr) != 0;
        });
    }

    // A copy of the file at `existing`, attributes included, in `folder`.
    bool copy_in(const WideText& folder, const WideText& existing, ImageFailure& failure)
    {
        return make_in(folder, failure, [&existing](const WideText& candidate) {
            return CopyFileW(existing.c_str(), candidate.c_str(), TRUE) != 0;
        });
    }

    bool write_all(const std::uint8_t* data, std::size_t size, ImageFailure& failure)
    {
        while (size > 0) {
            const DWORD piece = size < LARGEST_TRANSFER ? static_cast<DWORD>(size) : LARGEST_TRANSFER;
            DWORD written = 0;
            if (!WriteFile(handle_, data, piece, &written, nullptr) || written == 0) {
                failure = last_system_failure();
                return false;
            }
            data += written;
            size -= written;
        }
        if (!FlushFileBuffers(handle_)) {
            failure = last_system_failure();
            return false;
        }
        return true;
    }

    bool close_file(ImageFailure& failure)
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle)) {
            failure = last_system_failure();
            return false;
        }
        return true;
    }

    bool set_attributes(DWORD attributes, ImageFailure& failure)
    {
        if (!SetFileAttributesW(path_.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes)) {
            failure = last_system_failure();
            return false;
        }
        return true;
    }

    // Moves the file over `target`; it is then no longer temporary.
    bool rename_to(const WideText& target, ImageFailure& failure)
    {
        TemporariesHeld held;
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failure = last_system_failure();
            return false;
        }
        g_temporary_in_use[slot_] = false;
        path_.clear();
        return true;
    }

private:
    template <typename Make>
    bool make_in(const WideText& folder, ImageFailure& failure, Make make)
    {
        for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
            const WideText candidate = temporary_name_in(folder);
            if (candidate.size() >= TEMPORARY_PATH_CAPACITY) {
                failure = system_failure(ERROR_FILENAME_EXCED_RANGE);
                return false;
            }
            TemporariesHeld held;
            if (make(candidate)) {
                path_ = candidate;
                std::wmemcpy(g_temporary_paths[slot_], candidate.c_str(), candidate.size() + 1);
                g_temporary_in_use[slot_] = true;
                return true;
            }
            const DWORD error = GetLastError();
            if (!is_name_taken(error)) {
                failure = system_failure(error);
                return false;
            }
        }
        failure = system_failure(ERROR_FILE_EXISTS);
        return false;
    }

    void close_handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

    int slot_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    WideText path_;
};

// Where the file system has no second names for a file, a copy is kept.
bool links_unsupported(DWORD error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_TOO_MANY_LINKS ||
           error == ERROR_NOT_SAME_DEVICE || error == ERROR_ACCESS_DENIED;
}

// Keeps the file at `target` under `backup` as well, replacing an older file
// of that name: a second name for the same file, or a copy.
bool keep_backup(const WideText& target, const WideText& backup, ImageFailure& failure)
{
    TemporaryFile kept(BACKUP_SLOT);
    const WideText folder = folder_of(backup);
    if (!kept.link_in(folder, target, failure)) {
        if (failure.cause != FAILURE_SYSTEM || !links_unsupported(failure.system_error) ||
            !kept.copy_in(folder, target, failure)) {
            return false;
        }
    }
    return kept.rename_to(backup, failure);
}

// The path of the file `target` finally names, links followed, so that a
// link stays and the file it names is replaced, as on POSIX. A path that
// names no file yet, or whose file the system cannot name, stays as it is.
void follow_links(WideText& target)
{
    const HANDLE file = open_existing(target, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (needed > 0) {
        std::vector<wchar_t> text(needed);
        const DWORD length =
            GetFinalPathNameByHandleW(file, text.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length > 0 && length < needed) {
            target = WideText(text.data(), length);
        }
    }
    CloseHandle(file);
}

// What stands at the output path now. False, with `failure` set, when it is
// something that must not be replaced.
bool check_existing_output(const WideText& target, bool& exists, DWORD& attributes, ImageFailure& failure)
{
    if (target.starts_with(DEVICE_PREFIX)) {
        failure = failure_of(FAILURE_NOT_A_FILE);
        return false;
    }
    attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        exists = false;
        if (error != ERROR_FILE_NOT_FOUND) {
            failure = system_failure(error);
            return false;
        }
        return true;
    }
    exists = true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failure = failure_of(FAILURE_NOT_A_FILE);
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        failure = failure_of(FAILURE_READ_ONLY);
        return false;
    }
    return true;
}

bool still_as_expected(const WideText& target, const FileState& expected, ImageFailure& failure)
{
    FileState now;
    if (!state_of_path(target, now) || !is_same_state(now, expected)) {
        failure = failure_of(FAILURE_FILE_CHANGED);
        return false;
    }
    return true;
}

// Opens the file at `path`; with `lock_for_edit`, under the edit lock of the
// very file the path names once the lock is held. No handle stays open while
// waiting, so the run that holds the lock can rename over the file.
bool open_locked(const WideText& path, bool lock_for_edit, InputFile& input, ImageFailure& failure)
{
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        HANDLE file = INVALID_HANDLE_VALUE;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!open_regular_file(path, file, info, failure)) {
            return false;
        }
        if (!lock_for_edit) {
            input.handle = value_of(file);
            input.state = state_of(info);
            return true;
        }
        const FileState seen = state_of(info);
        CloseHandle(file);
        const HANDLE lock = take_edit_lock(seen);
        // The run that held the lock may have renamed a new file over the
        // path; then that file is the one to lock and read.
        if (!open_regular_file(path, file, info, failure)) {
            release_edit_lock(lock);
            return false;
        }
        if (is_same_file(state_of(info), seen)) {
            input.handle = value_of(file);
            input.edit_lock = value_of(lock);
            input.state = state_of(info);
            return true;
        }
        CloseHandle(file);
        release_edit_lock(lock);
    }
    failure = failure_of(FAILURE_FILE_CHANGED);
    return false;
}

}  // namespace

bool open_input_file(const char* path, bool lock_for_edit, InputFile& input, ImageFailure& failure)
{
    WideText system_path;
    return system_path_of(path, system_path, failure) && open_locked(system_path, lock_for_edit, input, failure);
}

std::int64_t read_input_some(InputFile& input, std::int64_t offset, std::uint8_t* data, std::size_t size,
                             ImageFailure& failure)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> DWORD_BITS);
    const DWORD piece = size < LARGEST_TRANSFER ? static_cast<DWORD>(size) : LARGEST_TRANSFER;
    DWORD got = 0;
    if (!ReadFile(handle_of(input.handle), data, piece, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        failure = last_system_failure();
        return -1;
    }
    return got;
}

void finish_reading(InputFile& input)
{
    // Windows will not rename over a file that is open; the mutex holds the lock.
    if (input.handle != -1) {
        CloseHandle(handle_of(input.handle));
        input.handle = -1;
    }
}

void close_input_file(InputFile& input)
{
    finish_reading(input);
    if (input.edit_lock != -1) {
        release_edit_lock(handle_of(input.edit_lock));
        input.edit_lock = -1;
    }
}

bool file_state_at(const char* path, FileState& state)
{
    WideText system_path;
    ImageFailure ignored;
    return system_path_of(path, system_path, ignored) && state_of_path(system_path, state);
}

bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size,
                           const ReplaceOptions& options, ImageFailure& failure)
{
    WideText target;
    WideText backup;
    bool exists = false;
    DWORD attributes = 0;
    if (!system_path_of(path, target, failure)) {
        return false;
    }
    follow_links(target);
    if (!check_existing_output(target, exists, attributes, failure)) {
        return false;
    }
    if (options.backup_path != nullptr && !system_path_of(options.backup_path, backup, failure)) {
        return false;
    }
    TemporaryFile temporary(IMAGE_SLOT);
    if (!temporary.create_in(folder_of(target), failure) || !temporary.write_all(data, size, failure) ||
        !temporary.close_file(failure)) {
        return false;
    }
    if (exists && !temporary.set_attributes(attributes & KEPT_ATTRIBUTES, failure)) {
        return false;
    }
    if (options.expected != nullptr && !still_as_expected(target, *options.expected, failure)) {
        return false;
    }
    if (exists && !backup.empty() && !keep_backup(target, backup, failure)) {
        return false;
    }
    return temporary.rename_to(target, failure);
}

void prepare_for_interruptions()
{
    SetConsoleCtrlHandler(remove_temporaries_then_end, TRUE);
}

std::string system_error_text(std::uint32_t system_error)
{
    // The system's own language, as wide text, then in the program's code
    // page: UTF-8 under the program's manifest.
    wchar_t* wide = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        system_error, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string text;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            std::vector<char> narrow(static_cast<std::size_t>(bytes));
            WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), narrow.data(), bytes, nullptr, nullptr);
            text.assign(narrow.data(), narrow.size());
        }
    }
    LocalFree(wide);
    // The system's messages end in a full stop and a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(system_error) : text;
}
