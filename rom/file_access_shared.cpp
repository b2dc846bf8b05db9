// What the file layer does alike on every platform, over its platform calls.
#include "file_access.h"

namespace {

constexpr char TEMPORARY_PREFIX[] = ".cartpatch-";
constexpr char TEMPORARY_SUFFIX[] = ".tmp";
constexpr int TEMPORARY_RANDOM_LENGTH = 6;
constexpr char TEMPORARY_ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint64_t TEMPORARY_ALPHABET_SIZE = sizeof TEMPORARY_ALPHABET - 1;

// A 64-bit finaliser (MurmurHash3's) over a running sum of the entropy given:
// successive names in one process differ even within one clock tick.
std::uint64_t next_random(std::uint64_t entropy)
{
    static std::uint64_t state = 0;
    state += entropy;
    state ^= state >> 33;
    state *= 0xff51afd7ed558ccdULL;
    state ^= state >> 33;
    return state;
}

}  // namespace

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

std::string temporary_file_name(std::uint64_t entropy)
{
    std::string name = TEMPORARY_PREFIX;
    std::uint64_t random = next_random(entropy);
    for (int at = 0; at < TEMPORARY_RANDOM_LENGTH; ++at) {
        name += TEMPORARY_ALPHABET[random % TEMPORARY_ALPHABET_SIZE];
        random /= TEMPORARY_ALPHABET_SIZE;
    }
    return name + TEMPORARY_SUFFIX;
}
