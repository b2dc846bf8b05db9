#include "image_facts.h"

#include "rom_operations.h"

namespace {

constexpr int BITS_PER_BYTE = 8;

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
std::int32_t count_trailing_ff_bytes(const RomImage& image, std::int32_t tail_start)
{
    if (image.bytes.empty() || image.bytes.back() != ERASED_BYTE) {
        return 0;
    }
    return rom_size(image) - tail_start;
}

}  // namespace

ImageFacts examine_image(const RomImage& image)
{
    ImageFacts facts;
    facts.size = rom_size(image);
    facts.has_entry_word = facts.size >= ENTRY_WORD_SIZE;
    if (facts.has_entry_word) {
        facts.entry_word = read_entry_word(image);
        facts.entry_target = entry_branch_target(image);
        facts.has_multirom_record = has_multirom_record_at(image, facts.entry_target);
    }
    facts.intro_start = find_intro_start(image);
    facts.tail_start = find_ff_tail(image);
    facts.trailing_ff_bytes = count_trailing_ff_bytes(image, facts.tail_start);
    facts.multirom_room = multirom_record_room(facts.size, facts.tail_start);
    return facts;
}
