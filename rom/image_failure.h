// Why a file could not be opened, read or written: the detail that travels
// beside a result of IMAGE_BAD_INPUT, IMAGE_READ_FAILED or IMAGE_WRITE_FAILED
// for a caller that shows the system's own reason. The window keeps its fixed
// words and ignores it; the command line prints it.
#pragma once

#include <cstdint>
#include <string>

enum FailureCause : std::uint8_t {
    FAILURE_NONE,
    FAILURE_SYSTEM,         // the system refused; `system_error` is its code
    FAILURE_FILE_CHANGED,   // another program changed the file during the edit
    FAILURE_NOT_A_FILE,     // a FIFO, device or socket, not a regular file
    FAILURE_TOO_LARGE,      // 2 GiB or more: larger than any image offset
    FAILURE_SHORT_READ,     // the file ended before the size it had when opened
    FAILURE_NAME_UNUSABLE,  // the name holds characters the system cannot pass on
    FAILURE_READ_ONLY,      // the output is marked read-only
    FAILURE_OUT_OF_MEMORY,  // no memory for the whole image
    FAILURE_CAUSE_COUNT,
};

struct ImageFailure {
    FailureCause cause = FAILURE_NONE;
    // errno on POSIX, GetLastError() on Windows; only for FAILURE_SYSTEM.
    std::uint32_t system_error = 0;
};

ImageFailure system_failure(std::uint32_t system_error);
ImageFailure failure_of(FailureCause cause);

// The reason in a few words, e.g. "No such file or directory" or "the file
// changed while it was being edited"; empty for FAILURE_NONE.
std::string failure_reason(const ImageFailure& failure);
