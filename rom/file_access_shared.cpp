// What the file layer does alike on every platform, over its platform calls.
#include "file_access.h"

bool is_same_file(const FileState& first, const FileState& second)
{
    return first.volume == second.volume && first.file_id == second.file_id;
}

bool is_same_state(const FileState& first, const FileState& second)
{
    return is_same_file(first, second) && first.size == second.size && first.modified == second.modified;
}

bool read_input_at(InputFile& input, std::int64_t offset, std::uint8_t* data, std::size_t size, ImageFailure& failure)
{
    while (size > 0) {
        const std::int64_t got = read_input_some(input, offset, data, size, failure);
        if (got <= 0) {
            if (got == 0) {
                failure = failure_of(FAILURE_SHORT_READ);
            }
            return false;
        }
        data += got;
        offset += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}
