/*
 * Formats the facts about each image for the info command, either as text for a terminal or as one
 * JSON document. The text path escapes header fields as \xNN. The JSON path is built from three
 * calls in order: info_json_start, then info_json_entry once per file with first set only for the
 * first file, then info_json_end. json_string passes valid UTF-8 through and escapes control
 * characters. It writes an escaped U+FFFD for each byte that does not begin a valid sequence.
 */
#include "cli_report.h"

#include <cstdint>
#include <cstdio>

#include "file_report.h"

namespace {

// JSON escapes every character below the space as \u00XX.
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr char REPLACEMENT_CHARACTER[] = "\\ufffd";
constexpr std::uint32_t BYTE_MASK = 0xFF;
constexpr int BITS_PER_BYTE = 8;
constexpr unsigned char LAST_PRINTABLE = 0x7E;
// The shape of `info --json`'s document; a script checks it before it reads on.
constexpr int INFO_JSON_SCHEMA = 1;

// UTF-8 bounds: lead bytes by sequence length, continuation bytes, and the
// code points a sequence may not encode.
constexpr unsigned char LAST_ASCII = 0x7F;
constexpr unsigned char CONTINUATION_MASK = 0xC0;
constexpr unsigned char CONTINUATION_TAG = 0x80;
constexpr unsigned char CONTINUATION_BITS = 0x3F;
constexpr unsigned char TWO_BYTE_MASK = 0xE0;
constexpr unsigned char TWO_BYTE_TAG = 0xC0;
constexpr unsigned char THREE_BYTE_MASK = 0xF0;
constexpr unsigned char THREE_BYTE_TAG = 0xE0;
constexpr unsigned char FOUR_BYTE_MASK = 0xF8;
constexpr unsigned char FOUR_BYTE_TAG = 0xF0;
constexpr int BITS_PER_CONTINUATION = 6;
// Indexed by the sequence length. Entries 0 and 1 are never used, and a decoded value below its
// entry marks an overlong form.
constexpr std::uint32_t SMALLEST_CODE_POINT[] = {0, 0, 0x80, 0x800, 0x10000};
constexpr std::uint32_t FIRST_SURROGATE = 0xD800;
constexpr std::uint32_t LAST_SURROGATE = 0xDFFF;
constexpr std::uint32_t LAST_CODE_POINT = 0x10FFFF;

std::string hex(std::uint32_t value)
{
    // sizeof "0x" is 3 with its NUL, plus 8 for the hex digits of a 32-bit value: 11 bytes fit
    // "0xFFFFFFFF".
    char text[sizeof "0x" + 2 * sizeof value];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string hex(std::int32_t value)
{
    // The conversion keeps the bits, so -1 prints as 0xFFFFFFFF.
    return hex(static_cast<std::uint32_t>(value));
}

// The entry word as its bytes in file order, "2E 00 00 EA", as cartridge
// people write it.
std::string entry_word_bytes(std::uint32_t word)
{
    std::string text;
    // Each pass prints the low byte and then shifts it out, so the least significant byte comes
    // first.
    for (int at = 0; at < ENTRY_WORD_SIZE; ++at) {
        char byte[sizeof "00"];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(word & BYTE_MASK));
        text += (at == 0 ? "" : " ") + std::string(byte);
        word >>= BITS_PER_BYTE;
    }
    return text;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8_sequence_length(const std::string& text, std::size_t at)
{
    // Called only for bytes above 0x7F, so the lead is either a multi-byte lead or an invalid
    // byte. A continuation byte or a byte from 0xF8 up matches no mask and gives 0.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    if ((lead & TWO_BYTE_MASK) == TWO_BYTE_TAG) {
        length = 2;
        code_point = lead & static_cast<unsigned char>(~TWO_BYTE_MASK);
    } else if ((lead & THREE_BYTE_MASK) == THREE_BYTE_TAG) {
        length = 3;
        code_point = lead & static_cast<unsigned char>(~THREE_BYTE_MASK);
    } else if ((lead & FOUR_BYTE_MASK) == FOUR_BYTE_TAG) {
        length = 4;
        code_point = lead & static_cast<unsigned char>(~FOUR_BYTE_MASK);
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string counts as invalid.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t next = 1; next < length; ++next) {
        const auto byte = static_cast<unsigned char>(text[at + next]);
        if ((byte & CONTINUATION_MASK) != CONTINUATION_TAG) {
            return 0;
        }
        // Example: C3 A9 gives 0x03 from the lead, and (0x03 << 6) | 0x29 = 0xE9, which is at
        // least 0x80, so the length is 2.
        code_point = (code_point << BITS_PER_CONTINUATION) | (byte & CONTINUATION_BITS);
    }
    const bool overlong = code_point < SMALLEST_CODE_POINT[length];
    const bool surrogate = code_point >= FIRST_SURROGATE && code_point <= LAST_SURROGATE;
    // Overlong forms such as C0 80, surrogates such as ED A0 80 (0xD800), and values past 0x10FFFF
    // such as F4 90 80 80 are all rejected.
    return overlong || surrogate || code_point > LAST_CODE_POINT ? 0 : length;
}

void append_escaped(std::string& json, unsigned char character)
{
    switch (character) {
    case '"': json += "\\\""; return;
    case '\\': json += "\\\\"; return;
    case '\b': json += "\\b"; return;
    case '\f': json += "\\f"; return;
    case '\n': json += "\\n"; return;
    case '\r': json += "\\r"; return;
    case '\t': json += "\\t"; return;
    default: break;
    }
    if (character < FIRST_PRINTABLE) {
        char escape[sizeof "\\u0000"];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
        json += escape;
    } else {
        json += static_cast<char>(character);
    }
}

std::string json_offset(std::int32_t offset)
{
    // An absent offset becomes JSON null rather than a sentinel number.
    return offset == NO_OFFSET ? "null" : std::to_string(offset);
}

std::string json_bool(bool value)
{
    return value ? "true" : "false";
}

std::string hex_byte(std::uint8_t value)
{
    char text[sizeof "0x00"];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

// The entry word as one number read little-endian, "0xEA00002E".
std::string hex_word(std::uint32_t word)
{
    char text[sizeof "0x00000000"];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

std::string json_header(const ImageFacts& facts)
{
    // Without a header, all five keys are still written as null, so each entry has the same keys.
    if (!facts.has_header) {
        return ", \"title\": null, \"game_code\": null, \"maker\": null, \"version\": null, "
               "\"header_complement\": null";
    }
    const HeaderFields& header = facts.header;
    return ", \"title\": " + json_string(header.title) + ", \"game_code\": " + json_string(header.game_code) +
           ", \"maker\": " + json_string(header.maker) + ", \"version\": " + std::to_string(header.version) +
           ", \"header_complement\": {\"value\": " + std::to_string(header.complement) +
           ", \"expected\": " + std::to_string(header.expected_complement) +
           ", \"valid\": " + json_bool(header.complement == header.expected_complement) + "}";
}

std::string json_facts(const ImageFacts& facts)
{
    // Begins with ", " because it is appended after the file and result members.
    return ", \"size\": " + std::to_string(facts.size) +
           ", \"entry_word\": " + (facts.has_entry_word ? "\"" + hex_word(facts.entry_word) + "\"" : "null") +
           ", \"entry_target\": " + (facts.has_entry_word ? std::to_string(facts.entry_target) : "null") +
           ", \"has_intro\": " + json_bool(facts.intro_start != NO_OFFSET) +
           ", \"intro_start\": " + json_offset(facts.intro_start) +
           ", \"tail_start\": " + json_offset(facts.tail_start) +
           ", \"trailing_ff_bytes\": " + std::to_string(facts.trailing_ff_bytes) +
           ", \"multirom_fits\": " + json_bool(facts.multirom_room != NO_OFFSET) +
           ", \"multirom_offset\": " + json_offset(facts.multirom_room) +
           ", \"has_multirom_record\": " + json_bool(facts.has_multirom_record) +
           ", \"is_cartridge\": " + json_bool(facts.cartridge == CARTRIDGE_OK) + json_header(facts);
}

std::string intro_fact(const ImageFacts& facts)
{
    if (facts.intro_start == NO_OFFSET) {
        return "none";
    }
    std::string fact = "starts at " + hex(facts.intro_start);
    // The multi-ROM case is tested first, so an intro that starts at the record's target is never
    // also reported as past the end.
    if (facts.has_multirom_record && facts.intro_start == facts.entry_target) {
        fact += " (the multi-ROM record: removal would take the patch away)";
    } else if (facts.intro_start >= facts.size) {
        fact += ", past the end (removal would only reset the entry word)";
    }
    return fact;
}

std::string tail_fact(const ImageFacts& facts)
{
    if (facts.tail_start == NO_TAIL) {
        return "none (empty image)";
    }
    return "starts at " + hex(facts.tail_start) + ", " + std::to_string(facts.trailing_ff_bytes) +
           " trailing 0xFF bytes";
}

std::string cartridge_fact(const ImageFacts& facts)
{
    return facts.cartridge == CARTRIDGE_OK ? std::string("yes")
                                           : std::string("no (") + cartridge_problem_text(facts.cartridge) + ")";
}

// A header text field for a terminal: printable ASCII as it is, any other
// byte as \xNN.
std::string header_text(const std::string& field)
{
    std::string text;
    for (const char character : field) {
        const auto byte = static_cast<unsigned char>(character);
        // Only 0x20 to 0x7E are kept as they are: a byte of 0x82 prints as \x82. The quotes make
        // leading or trailing spaces visible.
        if (byte >= FIRST_PRINTABLE && byte <= LAST_PRINTABLE) {
            text += character;
        } else {
            char escape[sizeof "\\x00"];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
            text += escape;
        }
    }
    return "\"" + text + "\"";
}

std::string header_lines(const ImageFacts& facts)
{
    if (!facts.has_header) {
        return "  header:            none (shorter than 0xC0 bytes)\n";
    }
    const HeaderFields& header = facts.header;
    const std::string complement =
        hex_byte(header.complement) + (header.complement == header.expected_complement
                                           ? std::string(", valid")
                                           : ", should be " + hex_byte(header.expected_complement));
    return "  title:             " + header_text(header.title) + "\n" +
           "  game code:         " + header_text(header.game_code) + "\n" +
           "  maker:             " + header_text(header.maker) + "\n" +
           "  version:           " + std::to_string(header.version) + "\n" +
           "  header complement: " + complement + "\n";
}

}  // namespace

std::string info_text(const std::string& file, const ImageFacts& facts)
{
    // The entry word is shown as its bytes in file order, followed by the branch target.
    const std::string entry =
        facts.has_entry_word
            ? entry_word_bytes(facts.entry_word) + ", branch to " + hex(facts.entry_target)
            : std::string("none (shorter than 4 bytes)");
    return shown_name(file) + ":\n" +
           "  cartridge image:   " + cartridge_fact(facts) + "\n" +
           header_lines(facts) +
           "  size:              " + std::to_string(facts.size) + " bytes (" + hex(facts.size) + ")\n" +
           "  entry word:        " + entry + "\n" +
           "  intro:             " + intro_fact(facts) + "\n" +
           "  0xFF tail:         " + tail_fact(facts) + "\n" +
           "  multi-ROM room:    " +
           (facts.multirom_room != NO_OFFSET ? "record fits at " + hex(facts.multirom_room) : "no room") + "\n" +
           "  multi-ROM patched: " +
           (facts.has_multirom_record ? "yes, record at " + hex(facts.entry_target) : std::string("no")) + "\n";
}

std::string info_json_start()
{
    return "{\"schema\": " + std::to_string(INFO_JSON_SCHEMA) + ", \"files\": [";
}

std::string info_json_entry(const InfoEntry& entry, bool first)
{
    // The first entry gets no leading comma, and every entry starts on its own indented line.
    std::string json = std::string(first ? "\n  " : ",\n  ") + "{\"file\": " + json_string(entry.file) +
                       ", \"result\": " + std::to_string(entry.result);
    // A successful read carries the facts, and any other result carries the message and reason
    // instead.
    if (entry.result == IMAGE_DONE) {
        json += json_facts(entry.facts);
    } else {
        json += ", \"message\": " + json_string(entry.message) + ", \"reason\": " + json_string(entry.reason);
    }
    return json + "}";
}

std::string info_json_end()
{
    // Closes the files array and the document that info_json_start opened.
    return "\n]}\n";
}

std::string json_string(const std::string& text)
{
    std::string json = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const auto character = static_cast<unsigned char>(text[at]);
        // ASCII, DEL included, goes through append_escaped; only bytes above 0x7F are checked as
        // UTF-8.
        if (character <= LAST_ASCII) {
            append_escaped(json, character);
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence_length(text, at);
        if (length == 0) {
            // Only the bad byte is replaced, so scanning resumes at the next byte.
            json += REPLACEMENT_CHARACTER;
            ++at;
        } else {
            json.append(text, at, length);
            at += length;
        }
    }
    return json + "\"";
}
