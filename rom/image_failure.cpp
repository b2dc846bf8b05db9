/*
 * Builds ImageFailure values and turns them into short text. FAILURE_SYSTEM asks file_access for
 * the system's message, and every other cause reads a fixed phrase from a table indexed by the
 * enum.
 */
#include "image_failure.h"

#include <iterator>

#include "file_access.h"

namespace {

// Indexed by FailureCause; FAILURE_SYSTEM's words come from the system.
constexpr const char* CAUSE_WORDS[] = {
    "",
    "",
    "the file changed while it was being edited",
    "not a regular file",
    "the file is 2 GiB or larger",
    "the file ended before its size",
    "the name holds characters this system cannot use",
    "the file is read-only",
    "not enough memory for the whole image",
};
static_assert(std::size(CAUSE_WORDS) == FAILURE_CAUSE_COUNT, "one line of words for every cause");

}  // namespace

ImageFailure system_failure(std::uint32_t system_error)
{
    return {FAILURE_SYSTEM, system_error};
}

ImageFailure failure_of(FailureCause cause)
{
    return {cause, 0};
}

std::string failure_reason(const ImageFailure& failure)
{
    if (failure.cause == FAILURE_SYSTEM) {
        return system_error_text(failure.system_error);
    }
    // A cause value beyond the table yields empty text instead of a read past CAUSE_WORDS.
    if (failure.cause >= FAILURE_CAUSE_COUNT) {
        return "";
    }
    return CAUSE_WORDS[failure.cause];
}
