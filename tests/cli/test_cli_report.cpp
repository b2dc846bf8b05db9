/*
 * Checks the report side of the command-line tool against fixture images from the cli_images
 * helpers. examine_image and examine_file must find identical ImageFacts for each image, once in
 * memory and once from a temporary file. cartridge_problem and read_header_fields judge the header
 * on their own. info_text and the info_json_* functions render those facts for people or as one
 * JSON document, while json_string and shown_name escape file names for each form. report_line
 * turns one FileReport into an output line, and RunTally folds all reports into a summary line and
 * an exit status.
 */
#include "cli_report.h"

#include <gtest/gtest.h>

#include <string>

#include "cartridge_header.h"
#include "cli_images.h"
#include "file_report.h"
#include "image_facts.h"

namespace {

// These are the bytes 2E 00 00 EA in file order, an always-taken ARM branch. Its target is 8 + 4 *
// 0x2E = 0xC0, which the cases built on this word expect as entry_target.
constexpr std::uint32_t PLAIN_ENTRY = 0xEA00002E;

// Overwrites the last tail.size() bytes of full_image in place and keeps its size, so only the end
// of the file changes. The tail must not be longer than the image.
Bytes ending_with(const Bytes& tail)
{
    Bytes bytes = full_image();
    std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return bytes;
}

// More than one chunk of 0xFF tail, so the file is read backwards in parts.
Bytes long_tail_image()
{
    // 3 << 20 is 3 MiB. The plain image stays in front, so the entry and tail start match the
    // plain case, and only trailing_ff_bytes grows, to size - 0x2F3.
    constexpr std::size_t size = (3 << 20) + 0x123;
    Bytes bytes = plain_image();
    bytes.resize(size, 0xFF);
    return bytes;
}

// Expected facts for one image. NO_OFFSET and NO_TAIL mark an offset the image does not have.
struct FactsCase {
    const char* name;
    Bytes bytes;
    bool has_entry_word;
    std::uint32_t entry_word;
    std::int32_t entry_target, intro_start, tail_start, trailing_ff_bytes, multirom_room;
    bool has_multirom_record;
    CartridgeProblem cartridge;
};

std::vector<FactsCase> facts_cases()
{
    // Counts are derived from the real sizes. With size at 0x400, as the plain image's report
    // shows, size - 0x2F3 is 269.
    const auto size = static_cast<std::int32_t>(SMALL_IMAGE_SIZE);
    const auto long_size = static_cast<std::int32_t>(long_tail_image().size());
    Bytes no_branch = plain_image();
    // Byte 3 is the top byte of the little-endian entry word. 0xEB keeps the offset, so the target
    // still reads 0xC0, but the word is no longer the 0xEA branch, and the cartridge check reports
    // CARTRIDGE_NO_BRANCH.
    no_branch[3] = 0xEB;
    // In the save file case, the word 0xFFFFFFFF has offset 0xFFFFFF, which is read unsigned: 8 +
    // 4 * 0xFFFFFF = 0x4000004, the intro start the case expects.
    return {
        {"plain", plain_image(), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, 0x2F3, size - 0x2F3, 0x2F4, false, CARTRIDGE_OK},
        {"intro", intro_image(), true, 0xEA00003F, 0x104, 0x104, 0x2F3, size - 0x2F3, 0x2F4, false, CARTRIDGE_OK},
        // The record is not 0xFF, so the tail now starts behind it, and
        // intro removal would take the record for an intro.
        {"patched", patched_image(), true, 0xEA0000BB, 0x2F4, 0x2F4, 0x318, size - 0x318, 0x318, true, CARTRIDGE_OK},
        {"full", full_image(), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, size - 1, 0, NO_OFFSET, false, CARTRIDGE_OK},
        {"long tail", long_tail_image(), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, 0x2F3, long_size - 0x2F3, 0x2F4, false,
         CARTRIDGE_OK},
        // The final byte is not part of the tail run, and not a trailing 0xFF.
        {"run before last", ending_with({0xFF, 0xFF, 0x77}), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, size - 3, 0,
         NO_OFFSET, false, CARTRIDGE_OK},
        {"single final FF", ending_with({0x12, 0xFF}), true, PLAIN_ENTRY, 0xC0, NO_OFFSET, size - 1, 1, NO_OFFSET,
         false, CARTRIDGE_OK},
        {"no branch", no_branch, true, 0xEB00002E, 0xC0, NO_OFFSET, 0x2F3, size - 0x2F3, 0x2F4, false,
         CARTRIDGE_NO_BRANCH},
        // A save file: a backward branch reads as a target past the end.
        {"save file", save_file(), true, 0xFFFFFFFF, 0x4000004, 0x4000004, 0, 0x10000, NO_OFFSET, false,
         CARTRIDGE_NO_FIXED_VALUE},
        {"three bytes", Bytes{0x2E, 0x00, 0x00}, false, 0, NO_OFFSET, NO_OFFSET, 2, 0, NO_OFFSET, false,
         CARTRIDGE_TOO_SMALL},
        {"empty", Bytes{}, false, 0, NO_OFFSET, NO_OFFSET, NO_TAIL, 0, NO_OFFSET, false, CARTRIDGE_TOO_SMALL},
    };
}

// Checks every field of one result against a case. The how argument names the source, so a failure
// says both which case and which path went wrong.
void expect_facts(const ImageFacts& facts, const FactsCase& c, const std::string& how)
{
    const std::string name = std::string(c.name) + " " + how;
    EXPECT_EQ(facts.size, static_cast<std::int32_t>(c.bytes.size())) << name;
    EXPECT_EQ(facts.has_entry_word, c.has_entry_word) << name;
    EXPECT_EQ(facts.entry_word, c.entry_word) << name;
    EXPECT_EQ(facts.entry_target, c.entry_target) << name;
    EXPECT_EQ(facts.intro_start, c.intro_start) << name;
    EXPECT_EQ(facts.tail_start, c.tail_start) << name;
    EXPECT_EQ(facts.trailing_ff_bytes, c.trailing_ff_bytes) << name;
    EXPECT_EQ(facts.multirom_room, c.multirom_room) << name;
    EXPECT_EQ(facts.has_multirom_record, c.has_multirom_record) << name;
    EXPECT_EQ(facts.cartridge, c.cartridge) << name;
    // has_header has no column of its own. It must hold exactly when the image has at least the
    // 0xC0 header bytes.
    EXPECT_EQ(facts.has_header, c.bytes.size() >= 0xC0) << name;
}

// Each case overwrites the same image.gba, so the file path sees the same bytes as the in-memory
// path.
TEST(ExamineImage, ReportsWhatEachCommandWouldFindInMemoryAndFromTheFilesParts)
{
    TemporaryFolder folder;
    for (const FactsCase& c : facts_cases()) {
        expect_facts(examine_image(image_of(c.bytes)), c, "in memory");
        ImageFacts facts;
        ImageFailure failure;
        // ASSERT stops the test here, since facts from a failed read would make every later check
        // meaningless.
        ASSERT_EQ(examine_file(folder.put("image.gba", c.bytes).c_str(), facts, failure), IMAGE_DONE) << c.name;
        expect_facts(facts, c, "from the file");
    }
    ImageFacts facts;
    ImageFailure failure;
    // A missing file counts as bad input, and failure_reason gives the system's text for that
    // error.
    EXPECT_EQ(examine_file(folder.file("missing.gba").c_str(), facts, failure), IMAGE_BAD_INPUT);
    EXPECT_EQ(failure_reason(failure), "No such file or directory");
}

// cartridge_problem takes the file size apart from the bytes it may read, so the 32 MiB limit is
// tested without a buffer that large. 32 << 20 passes, one byte more is too large, and 0xC0 is the
// smallest size accepted.
TEST(CartridgeProblem, AcceptsOnlyACartridgeSizedImageWithBranchAndFixedByte)
{
    const Bytes plain = plain_image();
    Bytes no_fixed_value = plain;
    // 0xB2 must hold 0x96, as the problem text at the end of this test states. A zero there gives
    // CARTRIDGE_NO_FIXED_VALUE.
    no_fixed_value[0xB2] = 0x00;
    const struct {
        std::int64_t size;
        const Bytes& start;
        std::size_t start_size;
        CartridgeProblem problem;
    } cases[] = {
        {0xC0, plain, 0xC0, CARTRIDGE_OK},
        {0xBF, plain, 0xBF, CARTRIDGE_TOO_SMALL},
        {std::int64_t{32} << 20, plain, 0xC0, CARTRIDGE_OK},
        {(std::int64_t{32} << 20) + 1, plain, 0xC0, CARTRIDGE_TOO_LARGE},
        {0x400, no_fixed_value, 0x400, CARTRIDGE_NO_FIXED_VALUE},
        {0x400, save_file(), 0x400, CARTRIDGE_NO_FIXED_VALUE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cartridge_problem(c.size, c.start.data(), c.start_size), c.problem) << c.size;
    }
    EXPECT_STREQ(cartridge_problem_text(CARTRIDGE_NO_FIXED_VALUE), "no 0x96 at 0xB2");
    // No problem maps to an empty text, not a null pointer.
    EXPECT_STREQ(cartridge_problem_text(CARTRIDGE_OK), "");
}

TEST(HeaderFields, ReadsTheFieldsAndTheComplementTheyCallFor)
{
    Bytes bytes = plain_image();
    // The plain image's header carries a correct complement, so the stored and expected values
    // agree.
    const HeaderFields fields = read_header_fields(bytes.data());
    EXPECT_EQ(fields.title, "CARTPATCHTST");
    EXPECT_EQ(fields.game_code, "ACPE");
    EXPECT_EQ(fields.maker, "01");
    EXPECT_EQ(fields.version, 1);
    EXPECT_EQ(fields.complement, fields.expected_complement);
    // A short title is padded with NULs, which are not part of it; a changed
    // byte calls for another complement.
    bytes[0xA4] = 0;
    bytes[0xA5] = 0;
    // Zeroing 0xA4..0xAB leaves only the first four of the twelve title bytes from 0xA0, so the
    // title reads CART.
    std::fill(bytes.begin() + 0xA4, bytes.begin() + 0xAC, 0);
    const HeaderFields changed = read_header_fields(bytes.data());
    EXPECT_EQ(changed.title, "CART");
    // read_header_fields reports the stored complement as it is; only the expected one follows the
    // changed bytes.
    EXPECT_EQ(changed.complement, fields.complement);
    EXPECT_NE(changed.expected_complement, fields.expected_complement);
    // Bytes 0xA0 to 0xBD of a real header sum to -0x19: for "hello", 0x100 * 3 - 0x214 - 0x19.
    Bytes known(0xC0, 0);
    const std::string title = "hello";
    std::copy(title.begin(), title.end(), known.begin() + 0xA0);
    // All other bytes are zero, so the title alone feeds the sum, and the expected complement is
    // 0xD3.
    EXPECT_EQ(read_header_fields(known.data()).expected_complement, 0xD3);
}

TEST(InfoText, ShowsEveryFactOfAPlainImage)
{
    // The numbers follow from one another: 1024 - 0x2F3 = 269 trailing 0xFF bytes, and the record
    // room begins one byte after the tail start, at 0x2F4.
    EXPECT_EQ(info_text("game.gba", examine_image(image_of(plain_image()))),
              "game.gba:\n"
              "  cartridge image:   yes\n"
              "  title:             \"CARTPATCHTST\"\n"
              "  game code:         \"ACPE\"\n"
              "  maker:             \"01\"\n"
              "  version:           1\n"
              "  header complement: 0x41, valid\n"
              "  size:              1024 bytes (0x400)\n"
              "  entry word:        2E 00 00 EA, branch to 0xC0\n"
              "  intro:             none\n"
              "  0xFF tail:         starts at 0x2F3, 269 trailing 0xFF bytes\n"
              "  multi-ROM room:    record fits at 0x2F4\n"
              "  multi-ROM patched: no\n");
}

TEST(InfoText, NamesTheIntroTheRecordTheHeaderFaultsAndEscapesTheName)
{
    Bytes odd_header = plain_image();
    // 0x1B replaces the 'C' (0x43) at 0xA0. That cuts the sum by 0x28 and raises the expected
    // complement from 0x41 to 0x69, while flipping the stored 0x41 gives 0xBE.
    odd_header[0xA0] = 0x1B;
    odd_header[0xBD] ^= 0xFF;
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
          "  intro:             starts at 0x2F4 (the multi-ROM record: removal would take the patch away)\n",
          "  multi-ROM patched: yes, record at 0x2F4\n"}},
        {"odd header", odd_header,
         {"  cartridge image:   yes\n", "  title:             \"\\x1BARTPATCHTST\"\n",
          "  header complement: 0xBE, should be 0x69\n"}},
        {"save file", save_file(),
         {"  cartridge image:   no (no 0x96 at 0xB2)\n",
          "  intro:             starts at 0x4000004, past the end (removal would only reset the entry word)\n",
          "  multi-ROM room:    no room\n"}},
        {"three bytes", Bytes{1, 2, 3},
         {"  entry word:        none (shorter than 4 bytes)\n",
          "  header:            none (shorter than 0xC0 bytes)\n",
          "  cartridge image:   no (smaller than its 0xC0-byte header)\n"}},
        {"empty", Bytes{}, {"  size:              0 bytes (0x0)\n", "  0xFF tail:         none (empty image)\n",
                            "  multi-ROM room:    no room\n"}},
    };
    // Only the listed lines are looked for, anywhere in each report, so the report's other lines
    // are not checked here.
    for (const auto& c : cases) {
        const std::string text = info_text("x.gba", examine_image(image_of(c.bytes)));
        for (const char* line : c.expected_lines) {
            EXPECT_NE(text.find(line), std::string::npos) << c.name << " lacks " << line << " in\n" << text;
        }
    }
    // rfind with position 0 matches only at the start. The report must open with the name, with
    // its newline written as a backslash and n.
    EXPECT_EQ(info_text("a\nb.gba", examine_image(image_of(plain_image()))).rfind("a\\nb.gba:\n", 0), 0u);
}

TEST(InfoJson, GivesOneDocumentWithOneObjectPerFileFactsOrTheFailure)
{
    // The bool passed with each entry is true only for the first one, and a failed file carries
    // its message and reason instead of facts. Offsets come out as decimals: 192 is 0xC0, 755 is
    // 0x2F3, 756 is 0x2F4 and 65 is 0x41. The empty image gives null for each fact it lacks.
    const std::string json = info_json_start() +
                             info_json_entry({"plain.gba", IMAGE_DONE, examine_image(image_of(plain_image())), "", ""},
                                             true) +
                             info_json_entry({"gone.gba", IMAGE_BAD_INPUT, ImageFacts{}, "Invalid input filename!",
                                              "No such file or directory"},
                                             false) +
                             info_json_entry({"empty.gba", IMAGE_DONE, examine_image(image_of(Bytes{})), "", ""},
                                             false) +
                             info_json_end();
    EXPECT_EQ(json,
              "{\"schema\": 1, \"files\": [\n"
              "  {\"file\": \"plain.gba\", \"result\": 0, \"size\": 1024, \"entry_word\": \"0xEA00002E\", "
              "\"entry_target\": 192, \"has_intro\": false, \"intro_start\": null, \"tail_start\": 755, "
              "\"trailing_ff_bytes\": 269, \"multirom_fits\": true, \"multirom_offset\": 756, "
              "\"has_multirom_record\": false, \"is_cartridge\": true, \"title\": \"CARTPATCHTST\", "
              "\"game_code\": \"ACPE\", \"maker\": \"01\", \"version\": 1, "
              "\"header_complement\": {\"value\": 65, \"expected\": 65, \"valid\": true}},\n"
              "  {\"file\": \"gone.gba\", \"result\": 1, \"message\": \"Invalid input filename!\", "
              "\"reason\": \"No such file or directory\"},\n"
              "  {\"file\": \"empty.gba\", \"result\": 0, \"size\": 0, \"entry_word\": null, \"entry_target\": null, "
              "\"has_intro\": false, \"intro_start\": null, \"tail_start\": null, \"trailing_ff_bytes\": 0, "
              "\"multirom_fits\": false, \"multirom_offset\": null, \"has_multirom_record\": false, "
              "\"is_cartridge\": false, \"title\": null, \"game_code\": null, \"maker\": null, \"version\": null, "
              "\"header_complement\": null}\n"
              "]}\n");
    // With no files, the start and end alone still form one document with an empty list.
    EXPECT_EQ(info_json_start() + info_json_end(), "{\"schema\": 1, \"files\": [\n]}\n");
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

TEST(ReportLine, ChangedAndSkippedPlainFailuresWithTheProgramAndTheReason)
{
    // Changed and skipped files give the name and message alone. A failure is prefixed with the
    // program name and adds the reason in parentheses only when there is one, as the refused case
    // without a reason shows.
    EXPECT_EQ(report_line({OUTCOME_CHANGED, IMAGE_DONE, "a.gba", "FF's trimmed successfully!", ""}),
              "a.gba: FF's trimmed successfully!\n");
    EXPECT_EQ(report_line({OUTCOME_SKIPPED, IMAGE_REFUSED, "b.gba", "There is no intro!", ""}),
              "b.gba: There is no intro!\n");
    EXPECT_EQ(report_line({OUTCOME_FAILED, IMAGE_WRITE_FAILED, "out/c.gba", "Could not write the output file!",
                           "Permission denied"}),
              "cartpatch-cli: out/c.gba: Could not write the output file! (Permission denied)\n");
    EXPECT_EQ(report_line({OUTCOME_FAILED, IMAGE_REFUSED, "d.gba", "There is not enough space!", ""}),
              "cartpatch-cli: d.gba: There is not enough space!\n");
}

TEST(ShownName, EscapesControlCharactersAndKeepsTheRest)
{
    // Line breaks, returns and tabs get short escapes, other control bytes become lowercase \xhh,
    // and valid UTF-8 text outside the control range is kept. The C1 control U+009B is escaped as
    // its two bytes, c2 and 9b.
    const struct {
        std::string name;
        const char* shown;
    } cases[] = {
        {"plain name [1] & co.gba", "plain name [1] & co.gba"},
        {"caf\xC3\xA9 \xE3\x82\xB2.gba", "caf\xC3\xA9 \xE3\x82\xB2.gba"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"x\x1b[31mred\x7f", "x\\x1b[31mred\\x7f"},
        {std::string("nul\0.gba", 8), "nul\\x00.gba"},
        // U+009B, a one-character escape sequence opener in UTF-8.
        {"csi\xC2\x9B" "2J", "csi\\xc2\\x9b2J"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_name(c.name), c.shown) << c.shown;
    }
}

TEST(RunTally, SummarisesAndExitsWithTheHighestFailure)
{
    // A tally with nothing added exits with 0.
    RunTally tally;
    EXPECT_EQ(tally.exit_status(), 0);
    // The write failure comes first, yet it still decides the status as the highest of the failed
    // results. The refusal counts once as skipped and once as failed, following each report's
    // outcome.
    for (const FileReport& report : std::vector<FileReport>{
             {OUTCOME_FAILED, IMAGE_WRITE_FAILED, "", "", ""},
             {OUTCOME_CHANGED, IMAGE_DONE, "", "", ""},
             {OUTCOME_FAILED, IMAGE_BAD_INPUT, "", "", ""},
             {OUTCOME_SKIPPED, IMAGE_REFUSED, "", "", ""},
             {OUTCOME_FAILED, IMAGE_REFUSED, "", "", ""},
         }) {
        tally.add(report);
    }
    EXPECT_EQ(tally.exit_status(), IMAGE_WRITE_FAILED);
    EXPECT_EQ(tally.summary_line(), "5 files: 1 changed, 1 skipped, 3 failed\n");
}

}  // namespace
