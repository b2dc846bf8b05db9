#include "cli_report.h"

#include <gtest/gtest.h>

#include <string>

#include "cli_images.h"
#include "image_facts.h"

namespace {

constexpr std::uint32_t PLAIN_ENTRY = 0xEA00002E;

Bytes ending_with(const Bytes& tail)
{
    Bytes bytes = full_image();
    std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return bytes;
}

TEST(ExamineImage, ReportsWhatEachCommandWouldFind)
{
    const auto size = static_cast<std::int32_t>(SMALL_IMAGE_SIZE);
    const struct {
        const char* name;
        Bytes bytes;
        bool has_entry_word;
        std::uint32_t entry_word;
        std::int32_t entry_target, intro_start, tail_start, trailing_ff_bytes, multirom_room;
        bool has_multirom_record;
    } cases[] = {
        {"plain", plain_image(), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, 0x2F3, size - 0x2F3, 0x2F4, false},
        {"intro", intro_image(), true, 0xEA00003F, 0x104, 0x104, 0x2F3, size - 0x2F3, 0x2F4, false},
        // The record is not 0xFF, so the tail now starts behind it, and
        // intro removal would take the record for an intro.
        {"patched", patched_image(), true, 0xEA0000BB, 0x2F4, 0x2F4, 0x318, size - 0x318, 0x318, true},
        {"full", full_image(), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, size - 1, 0, NO_OFFSET, false},
        // The final byte is not part of the tail run, and not a trailing 0xFF.
        {"run before last", ending_with({0xFF, 0xFF, 0x77}), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, size - 3, 0,
         NO_OFFSET, false},
        {"single final FF", ending_with({0x12, 0xFF}), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, size - 1, 1, NO_OFFSET,
         false},
        // A backward branch reads as a target past the end of the image.
        {"all erased", Bytes(0x40, 0xFF), true, 0xFFFFFFFF, 0x4000004, 0x4000004, 0, 0x40, NO_OFFSET, false},
        {"three bytes", Bytes{0x2E, 0x00, 0x00}, false, 0, NO_OFFSET, NO_OFFSET, 2, 0, NO_OFFSET, false},
        {"empty", Bytes{}, false, 0, NO_OFFSET, NO_OFFSET, NO_TAIL, 0, NO_OFFSET, false},
    };
    for (const auto& c : cases) {
        const ImageFacts facts = examine_image(image_of(c.bytes));
        EXPECT_EQ(facts.size, static_cast<std::int32_t>(c.bytes.size())) << c.name;
        EXPECT_EQ(facts.has_entry_word, c.has_entry_word) << c.name;
        EXPECT_EQ(facts.entry_word, c.entry_word) << c.name;
        EXPECT_EQ(facts.entry_target, c.entry_target) << c.name;
        EXPECT_EQ(facts.intro_start, c.intro_start) << c.name;
        EXPECT_EQ(facts.tail_start, c.tail_start) << c.name;
        EXPECT_EQ(facts.trailing_ff_bytes, c.trailing_ff_bytes) << c.name;
        EXPECT_EQ(facts.multirom_room, c.multirom_room) << c.name;
        EXPECT_EQ(facts.has_multirom_record, c.has_multirom_record) << c.name;
    }
}

TEST(InfoText, ShowsEveryFactOfAPlainImage)
{
    EXPECT_EQ(info_text("game.gba", examine_image(image_of(plain_image()))),
              "game.gba:\n"
              "  size:              1024 bytes (0x400)\n"
              "  entry word:        2E 00 00 EA, branch to 0xC0\n"
              "  intro:             none\n"
              "  0xFF tail:         starts at 0x2F3, 269 trailing 0xFF bytes\n"
              "  multi-ROM room:    record fits at 0x2F4\n"
              "  multi-ROM patched: no\n");
}

TEST(InfoText, NamesTheIntroTheRecordAndWhatRemovalWouldDo)
{
    const struct {
        const char* name;
        Bytes bytes;
        const char* expected_lines[3];
    } cases[] = {
        {"intro", intro_image(),
         {"  entry word:        3F 00 00 EA, branch to 0x104\n", "  intro:             starts at 0x104\n",
          "  multi-ROM patched: no\n"}},
        {"patched", patched_image(),
         {"  entry word:        BB 00 00 EA, branch to 0x2F4\n",
          "  intro:             starts at 0x2F4 (the multi-ROM record: removal would blank it)\n",
          "  multi-ROM patched: yes, record at 0x2F4\n"}},
        {"backward branch", Bytes(0x40, 0xFF),
         {"  entry word:        FF FF FF FF, branch to 0x4000004\n",
          "  intro:             starts at 0x4000004, past the end (removal would only reset the entry word)\n",
          "  multi-ROM room:    no room\n"}},
        {"three bytes", Bytes{1, 2, 3},
         {"  entry word:        none (shorter than 4 bytes)\n", "  intro:             none\n",
          "  0xFF tail:         starts at 0x2, 0 trailing 0xFF bytes\n"}},
        {"empty", Bytes{}, {"  size:              0 bytes (0x0)\n", "  0xFF tail:         none (empty image)\n",
                            "  multi-ROM room:    no room\n"}},
    };
    for (const auto& c : cases) {
        const std::string text = info_text("x.gba", examine_image(image_of(c.bytes)));
        for (const char* line : c.expected_lines) {
            EXPECT_NE(text.find(line), std::string::npos) << c.name << " lacks " << line << " in\n" << text;
        }
    }
}

TEST(InfoJson, GivesOneObjectPerFileInOrderWithFactsOrTheFailure)
{
    const std::vector<InfoEntry> entries = {
        {"plain.gba", IMAGE_DONE, examine_image(image_of(plain_image()))},
        {"gone.gba", IMAGE_BAD_INPUT, ImageFacts{}},
        {"empty.gba", IMAGE_DONE, examine_image(image_of(Bytes{}))},
    };
    EXPECT_EQ(info_json(entries),
              "[\n"
              "  {\"file\": \"plain.gba\", \"result\": 0, \"size\": 1024, \"entry_word\": 3925868590, "
              "\"entry_target\": 192, \"has_intro\": false, \"intro_start\": null, \"tail_start\": 755, "
              "\"trailing_ff_bytes\": 269, \"multirom_fits\": true, \"multirom_offset\": 756, "
              "\"has_multirom_record\": false},\n"
              "  {\"file\": \"gone.gba\", \"result\": 1, \"message\": \"Invalid input filename!\"},\n"
              "  {\"file\": \"empty.gba\", \"result\": 0, \"size\": 0, \"entry_word\": null, \"entry_target\": null, "
              "\"has_intro\": false, \"intro_start\": null, \"tail_start\": null, \"trailing_ff_bytes\": 0, "
              "\"multirom_fits\": false, \"multirom_offset\": null, \"has_multirom_record\": false}\n"
              "]\n");
    EXPECT_EQ(info_json({}), "[]\n");
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsOnlyValidUtf8)
{
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain.gba", "\"plain.gba\""},
        {"say \"hi\".gba", "\"say \\\"hi\\\".gba\""},
        {"C:\\roms\\a.gba", "\"C:\\\\roms\\\\a.gba\""},
        {"tab\there\nnew\rline\b\f", "\"tab\\there\\nnew\\rline\\b\\f\""},
        {std::string("nul\0x\x1f\x7f", 7), "\"nul\\u0000x\\u001f\x7f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
        // A Latin-1 name, a cut sequence, an overlong slash, a surrogate and a
        // code point past U+10FFFF are no UTF-8: each bad byte is replaced.
        {"caf\xE9.gba", "\"caf\\ufffd.gba\""},
        {"a\xE2\x82", "\"a\\ufffd\\ufffd\""},
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
    }
}

TEST(ResultLine, PutsTheNameBeforeTheWindowsOwnWords)
{
    EXPECT_EQ(result_line("a.gba", COMMAND_TRIM_FFS, IMAGE_DONE), "a.gba: FF's trimmed successfully!\n");
    EXPECT_EQ(result_line("b.gba", COMMAND_REMOVE_INTRO, IMAGE_REFUSED), "b.gba: There is no intro!\n");
    EXPECT_EQ(result_line("c.gba", COMMAND_MULTIROM_PATCH, IMAGE_WRITE_FAILED),
              "c.gba: Could not write the output file!\n");
}

}  // namespace
