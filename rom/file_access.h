// The few file-system calls that differ between platforms. Paths are the
// narrow byte strings the user typed (the ANSI code page on Windows) and are
// handed to the system unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens an existing file for binary reading, sharing it with other programs.
// Returns null for a missing or unreadable file and for a directory.
std::FILE* open_image_for_reading(const char* path);

// Writes `size` bytes to a new temporary file beside `path` and moves it over
// `path` in one rename that replaces an existing file. An existing file keeps
// its permission bits; a symbolic link at `path` is followed, so the file it
// names is replaced and the link stays. On failure the temporary file is
// removed and whatever was at `path` is left as it was.
bool replace_file_contents(const char* path, const std::uint8_t* data, std::size_t size);
