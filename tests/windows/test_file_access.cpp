// The Windows file layer on real files under Wine: what it refuses to open,
// what it refuses to replace, the backup it keeps, and the edit lock two
// runs take turns on. A plain program: it prints each failed check and exits
// 1 if there was one. It works in a fresh folder below the current one.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_access.h"

namespace {

// A relative name, so every path from in_work resolves against the current directory;
// test_only_regular_files_open spells this name out again and must change with it.
constexpr char WORK_FOLDER[] = "file-access-work";
// A second run still blocked after this long counts as waiting on the lock.
constexpr DWORD WAIT_THAT_MUST_TIME_OUT_MS = 300;
// A wait that reaches this limit fails its check instead of hanging the program.
constexpr DWORD WAIT_THAT_MUST_END_MS = 10000;

// Counted by check and turned into main's exit status.
int g_failures = 0;

// Records a failure without stopping, so every later check still runs and prints.
void check(bool condition, const std::string& what)
{
    if (!condition) {
        std::printf("FAIL: %s\n", what.c_str());
        ++g_failures;
    }
}

std::string in_work(const std::string& name)
{
    return std::string(WORK_FOLDER) + "\\" + name;
}

// Binary mode, so the file holds exactly these bytes; an existing file is truncated.
void put(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A file that cannot be opened reads as "(missing)", so a comparison with expected bytes fails and
// is reported.
std::string get(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return "(missing)";
    }
    for (int byte = std::fgetc(file); byte != EOF; byte = std::fgetc(file)) {
        bytes += static_cast<char>(byte);
    }
    std::fclose(file);
    return bytes;
}

// The names in the work folder, so that a left-over temporary file shows.
std::vector<std::string> work_names()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(in_work("*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The read-only attribute is cleared first because DeleteFileA refuses read-only files; folders
// are not deleted here.
void empty_work_folder()
{
    for (const std::string& name : work_names()) {
        SetFileAttributesA(in_work(name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(in_work(name).c_str());
    }
}

bool replace(const std::string& path, const std::string& bytes, const ReplaceOptions& options,
             ImageFailure& failure)
{
    return replace_file_contents(path.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 options, failure);
}

void test_only_regular_files_open()
{
    CreateDirectoryA(in_work("folder.gba").c_str(), nullptr);
    // Two device names and a folder with an image's extension: each must be refused with a cause,
    // and close_input_file runs even after a refusal.
    const char* const not_files[] = {"NUL", "CON", "file-access-work\\folder.gba"};
    for (const char* path : not_files) {
        InputFile input;
        ImageFailure failure;
        const bool opened = open_input_file(path, true, input, failure);
        check(!opened && failure.cause != FAILURE_NONE, std::string(path) + " is refused as an image");
        close_input_file(input);
    }
    RemoveDirectoryA(in_work("folder.gba").c_str());
}

void test_replace_refuses_and_keeps()
{
    empty_work_folder();
    const std::string locked = in_work("locked.gba");
    put(locked, "old");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    ImageFailure failure;
    check(!replace(locked, "new", {}, failure) && failure.cause == FAILURE_READ_ONLY, "a read-only file is refused");
    check(get(locked) == "old" && (GetFileAttributesA(locked.c_str()) & FILE_ATTRIBUTE_READONLY) != 0,
          "the read-only file keeps its bytes and attribute");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

    const std::string game = in_work("game.gba");
    put(game, "old");
    FileState stale;
    file_state_at(game.c_str(), stale);
    stale.size += 1;  // as if another program had changed it since
    ReplaceOptions expecting;
    expecting.expected = &stale;
    check(!replace(game, "new", expecting, failure) && failure.cause == FAILURE_FILE_CHANGED,
          "a file in another state than expected is not replaced");
    check(get(game) == "old", "the changed file keeps its bytes");
    // Only locked.gba and game.gba may remain; a third name would be a temporary file left by a
    // refused replacement.
    check(work_names().size() == 2, "a refusal leaves no temporary file");
}

void test_backup_keeps_the_old_file()
{
    empty_work_folder();
    const std::string game = in_work("game.gba");
    const std::string backup = in_work("game.gba.bak");
    put(game, "first");
    put(backup, "older backup");
    ReplaceOptions keeping;
    keeping.backup_path = backup.c_str();
    ImageFailure failure;
    check(replace(game, "second", keeping, failure), "a replacement with a backup succeeds");
    check(get(game) == "second" && get(backup) == "first", "the backup holds the old bytes, the file the new");
    check(replace(game, "third", keeping, failure) && get(backup) == "second", "the next backup replaces the older");
    check(work_names().size() == 2, "a backup leaves no temporary file");
}

// Shared with the thread: it writes state before setting the event, so the test reads state only
// after a successful wait.
struct LockRun {
    std::string path;
    HANDLE locked;  // set once this run holds the lock
    FileState state;
};

// Plays a second run: the open waits while the first holds the lock. The event is set whether the
// open succeeds or not, but state is copied only on success, so a failed open leaves the default
// state and the later is_same_file check fails.
DWORD WINAPI take_lock_and_report(void* parameter)
{
    auto* run = static_cast<LockRun*>(parameter);
    InputFile input;
    ImageFailure failure;
    if (open_input_file(run->path.c_str(), true, input, failure)) {
        run->state = input.state;
    }
    SetEvent(run->locked);
    close_input_file(input);
    return 0;
}

// The order matters: the first run takes the lock and closes its handle, the second must block,
// the first replaces the file and records its state, and only then releases the lock for the
// second.
void test_edit_lock_takes_turns()
{
    empty_work_folder();
    const std::string game = in_work("game.gba");
    put(game, "first");
    InputFile first;
    ImageFailure failure;
    check(open_input_file(game.c_str(), true, first, failure), "the first run takes the edit lock");
    finish_reading(first);  // the handle closes, the lock stays

    // Manual reset and unsignalled, so once the thread sets it, it stays set for the second wait.
    LockRun second{game, CreateEventA(nullptr, TRUE, FALSE, nullptr), {}};
    const HANDLE thread = CreateThread(nullptr, 0, take_lock_and_report, &second, 0, nullptr);
    check(WaitForSingleObject(second.locked, WAIT_THAT_MUST_TIME_OUT_MS) == WAIT_TIMEOUT,
          "a second run waits while the first holds the lock");
    // The first run renames its result over the path, then lets go.
    ImageFailure replaced;
    check(replace(game, "second", {}, replaced), "the first run replaces the file it locked");
    FileState now;
    // Taken before the lock is released, so it describes the file the first run left, before the
    // second run can act.
    file_state_at(game.c_str(), now);
    close_input_file(first);
    check(WaitForSingleObject(second.locked, WAIT_THAT_MUST_END_MS) == WAIT_OBJECT_0,
          "the second run gets the lock once the first lets go");
    check(is_same_file(second.state, now), "the second run reads the file that now stands at the path");
    // Waiting here keeps second, which the thread points into, alive until the thread has finished
    // with it.
    WaitForSingleObject(thread, WAIT_THAT_MUST_END_MS);
    CloseHandle(thread);
    CloseHandle(second.locked);
}

void test_system_words()
{
    const std::string words = system_error_text(ERROR_FILE_NOT_FOUND);
    // The words are in the message, so a failure shows what the system returned.
    check(!words.empty() && words.back() != '.' && words.back() != '\n', "the system's words, trimmed: " + words);
}

}  // namespace

// The folder may already exist; test_only_regular_files_open runs first and does not empty it,
// while each later test empties it itself.
int main()
{
    CreateDirectoryA(WORK_FOLDER, nullptr);
    test_only_regular_files_open();
    test_replace_refuses_and_keeps();
    test_backup_keeps_the_old_file();
    test_edit_lock_takes_turns();
    test_system_words();
    empty_work_folder();
    std::printf("%d failed check(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
