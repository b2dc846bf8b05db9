// The few file-system calls that differ between platforms. Paths are the
// narrow byte strings the user typed (UTF-8, or the ANSI code page on an older
// Windows) and name the files the user meant; nothing here guesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image_failure.h"

// Which file a path names and what it held when looked at: enough to tell
// that another file now stands at the path, or that someone changed it.
struct FileState {
    std::uint64_t volume = 0;   // st_dev; the volume serial number on Windows
    std::uint64_t file_id = 0;  // st_ino; the file index on Windows
    std::int64_t size = 0;
    std::int64_t modified = 0;  // ns since the epoch; 100 ns ticks on Windows
};

bool is_same_file(const FileState& first, const FileState& second);
bool is_same_state(const FileState& first, const FileState& second);

// An input file open for reading. The fields are the platform's own.
struct InputFile {
    std::intptr_t handle = -1;     // a descriptor; a HANDLE on Windows
    std::intptr_t edit_lock = -1;  // what holds the edit lock, when one is held
    FileState state;               // as it was once opened (and locked)
};

// Opens an existing regular file for reading, shared with other programs and
// without ever blocking on a FIFO. A folder, FIFO, device or socket gives
// IMAGE_BAD_INPUT at once, as does a missing or unreadable file.
// With `lock_for_edit`, first takes cartpatch's edit lock on the file the path
// names, waiting while another cartpatch run holds it, so that the caller
// reads that run's result. The lock shuts no program out of the file's bytes.
// False, with `failure` set, when the file is not opened.
bool open_input_file(const char* path, bool lock_for_edit, InputFile& input, ImageFailure& failure);

// Reads exactly `size` bytes at `offset`; false, with `failure` set, on an
// error or when the file ends first.
bool read_input_at(InputFile& input, std::int64_t offset, std::uint8_t* data, std::size_t size,
                   ImageFailure& failure);

// The platform's one read under read_input_at: at most `size` bytes at
// `offset`. The count read, 0 at the end of the file, or -1 with `failure` set.
std::int64_t read_input_some(InputFile& input, std::int64_t offset, std::uint8_t* data, std::size_t size,
                             ImageFailure& failure);

// Closes whatever must be closed before the file can be replaced; an edit
// lock stays held.
void finish_reading(InputFile& input);

// Releases the edit lock and closes the file. Safe to call twice.
void close_input_file(InputFile& input);

// An input file that is closed, and its edit lock released, on every way out.
class ScopedInputFile {
public:
    ScopedInputFile() = default;
    ~ScopedInputFile() { close_input_file(file); }
    ScopedInputFile(const ScopedInputFile&) = delete;
    ScopedInputFile& operator=(const ScopedInputFile&) = delete;

    InputFile file;
};

// The state of the file that `path` names now, symbolic links followed.
bool file_state_at(const char* path, FileState& state);

// What replace_file_contents checks and keeps besides the new bytes.
struct ReplaceOptions {
    // When set, `path` must still name this file in this state just before it
    // is replaced; otherwise nothing is replaced (FAILURE_FILE_CHANGED).
    const FileState* expected = nullptr;
    // When set and `path` exists, the old file is kept under this name too,
    // in the same step, replacing an older file of that name.
    const char* backup_path = nullptr;
};

// Writes `size` bytes to a new temporary file beside `path` and moves it over
// `path` in one rename that replaces an existing file. An existing file keeps
// its permission bits and, where the system allows, its owner (on Windows: its
// hidden, system and archive attributes; a read-only file is refused). A
// symbolic link at `path` is followed, so the file it names is replaced and
// the link stays. On failure the temporary file is removed, whatever was at
// `path` is left as it was, and `failure` says why.
bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size,
                           const ReplaceOptions& options, ImageFailure& failure);

// A fresh name for a temporary file, ".cartpatch-XXXXXX.tmp": short and of
// fixed length, so that a file with a name of any legal length can still be
// replaced from beside it. The random part is case-blind, as Windows names
// are; `entropy` is what the platform adds (a clock, the process id). The
// caller creates the file exclusively, so a collision only costs a retry.
std::string temporary_file_name(std::uint64_t entropy);

// Makes an interruption safe for the rest of the process: a file that grows
// too large fails to write instead of killing the program, and on an
// interrupt or termination the temporary file being written is removed before
// the program ends as that signal (or console event) would end it.
void prepare_for_interruptions();

// The system's words for an errno (GetLastError() on Windows) value.
std::string system_error_text(std::uint32_t system_error);
