#include "image_facts.h"

#include <algorithm>
#include <new>

#include "file_access.h"

namespace {

constexpr int BITS_PER_BYTE = 8;
// How much of a file's tail is read at a time while looking for its start.
constexpr std::int64_t TAIL_CHUNK_SIZE = std::int64_t{1} << 20;

std::uint32_t read_entry_word(const RomImage& image)
{
    std::uint32_t word = 0;
    for (int at = ENTRY_WORD_SIZE - 1; at >= 0; --at) {
        word = (word << BITS_PER_BYTE) | image.bytes[static_cast<std::size_t>(ENTRY_WORD_OFFSET + at)];
    }
    return word;
}

// The tail run the core finds ends at the byte before the last and leaves the
// final byte out, so the file ends in 0xFF bytes only if that byte is one too.
std::int32_t count_trailing_ff_bytes(std::int32_t size, std::uint8_t final_byte, std::int32_t tail_start)
{
    return size == 0 || final_byte != ERASED_BYTE ? 0 : size - tail_start;
}

// The facts the first bytes give: the entry branch, the intro and the header.
void examine_start(std::int32_t size, const RomImage& start, ImageFacts& facts)
{
    facts.size = size;
    facts.has_entry_word = size >= ENTRY_WORD_SIZE;
    if (facts.has_entry_word) {
        facts.entry_word = read_entry_word(start);
        facts.entry_target = entry_branch_target(start);
    }
    facts.intro_start = find_intro_start(start);
    facts.cartridge = cartridge_problem(size, start.bytes.data(), start.bytes.size());
    facts.has_header = start.bytes.size() >= static_cast<std::size_t>(HEADER_SIZE);
    if (facts.has_header) {
        facts.header = read_header_fields(start.bytes.data());
    }
}

void examine_end(std::int32_t tail_start, std::uint8_t final_byte, ImageFacts& facts)
{
    facts.tail_start = tail_start;
    facts.trailing_ff_bytes = count_trailing_ff_bytes(facts.size, final_byte, tail_start);
    facts.multirom_room = multirom_record_room(facts.size, tail_start);
}

bool read_part(InputFile& input, std::int64_t offset, std::size_t size, RomImage& part, ImageFailure& failure)
{
    part.bytes.resize(size);
    return read_input_at(input, offset, part.bytes.data(), size, failure);
}

// find_ff_tail over the file, read backwards a chunk at a time until a byte
// that is not 0xFF turns up. Each chunk is read with the byte after it, which
// the core's scan leaves out as it leaves out the file's final byte.
bool find_file_tail(InputFile& input, std::int32_t size, std::int32_t& tail_start, ImageFailure& failure)
{
    if (size == 0) {
        tail_start = NO_TAIL;
        return true;
    }
    RomImage chunk;
    std::int64_t end = size - 1;  // the run is known to reach from here to the final byte
    while (end > 0) {
        const std::int64_t start = std::max<std::int64_t>(0, end - TAIL_CHUNK_SIZE);
        if (!read_part(input, start, static_cast<std::size_t>(end - start + 1), chunk, failure)) {
            return false;
        }
        const std::int32_t run_start = find_ff_tail(chunk);
        end = start + run_start;
        if (run_start > 0) {
            break;
        }
    }
    tail_start = static_cast<std::int32_t>(end);
    return true;
}

bool read_record_fact(InputFile& input, ImageFacts& facts, ImageFailure& failure)
{
    const std::int64_t target = facts.entry_target;
    if (!facts.has_entry_word || target + MULTIROM_RECORD_SIZE > facts.size) {
        return true;
    }
    RomImage record;
    if (!read_part(input, target, MULTIROM_RECORD_SIZE, record, failure)) {
        return false;
    }
    facts.has_multirom_record = is_multirom_record(record.bytes.data(), facts.entry_target);
    return true;
}

ImageResult examine_open_file(InputFile& input, ImageFacts& facts, ImageFailure& failure)
{
    const ImageResult sized = check_image_size(input.state.size, &failure);
    if (sized != IMAGE_DONE) {
        return sized;
    }
    const auto size = static_cast<std::int32_t>(input.state.size);
    RomImage start;
    RomImage final_byte;
    std::int32_t tail_start = NO_TAIL;
    const bool read = read_part(input, 0, static_cast<std::size_t>(std::min(size, HEADER_SIZE)), start, failure) &&
                      read_part(input, std::max(size - 1, 0), size > 0 ? 1 : 0, final_byte, failure) &&
                      find_file_tail(input, size, tail_start, failure);
    if (!read) {
        return IMAGE_READ_FAILED;
    }
    examine_start(size, start, facts);
    examine_end(tail_start, size > 0 ? final_byte.bytes[0] : 0, facts);
    return read_record_fact(input, facts, failure) ? IMAGE_DONE : IMAGE_READ_FAILED;
}

}  // namespace

ImageFacts examine_image(const RomImage& image)
{
    ImageFacts facts;
    const std::size_t start_size = std::min(image.bytes.size(), static_cast<std::size_t>(HEADER_SIZE));
    RomImage start;
    start.bytes.assign(image.bytes.begin(), image.bytes.begin() + static_cast<std::ptrdiff_t>(start_size));
    examine_start(rom_size(image), start, facts);
    examine_end(find_ff_tail(image), image.bytes.empty() ? 0 : image.bytes.back(), facts);
    facts.has_multirom_record = is_multirom_patched(image);
    return facts;
}

ImageResult examine_file(const char* path, ImageFacts& facts, ImageFailure& failure)
{
    facts = ImageFacts{};
    failure = ImageFailure{};
    ScopedInputFile input;
    if (!open_input_file(path, false, input.file, failure)) {
        return IMAGE_BAD_INPUT;
    }
    try {
        return examine_open_file(input.file, facts, failure);
    } catch (const std::bad_alloc&) {
        failure = failure_of(FAILURE_OUT_OF_MEMORY);
        return IMAGE_READ_FAILED;
    }
}
