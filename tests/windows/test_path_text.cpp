// Which names survive a code page exactly, with the system's own conversion
// tables, for code pages the tests choose rather than the one Wine runs with.
// A plain program: it prints each failed case and exits 1 if there was one.
#include <cstdio>
#include <string>

#include "path_text.h"

namespace {

constexpr unsigned WESTERN_EUROPEAN = 1252;
constexpr unsigned JAPANESE = 932;
constexpr unsigned UTF8 = 65001;

struct Case {
    const wchar_t* name;
    unsigned code_page;
    bool exact;
    const char* narrow;  // the spelling in the code page, when exact
};

const Case CASES[] = {
    // The e with macron and the full-width letters have best-fit spellings in
    // 1252 ("Pokemon", "Result") that name other files.
    {L"Pok\u0113mon", WESTERN_EUROPEAN, false, ""},
    {L"\uFF32\uFF45\uFF53\uFF55\uFF4C\uFF54", WESTERN_EUROPEAN, false, ""},
    {L"\u30DD\u30B1\u30E2\u30F3", WESTERN_EUROPEAN, false, ""},
    {L"caf\u00E9", WESTERN_EUROPEAN, true, "caf\xE9"},
    {L"Z:\\games\\plain.gba", WESTERN_EUROPEAN, true, "Z:\\games\\plain.gba"},
    // Shift-JIS holds kana and full-width letters, but no accented Latin ones.
    {L"Pok\u0113mon", JAPANESE, false, ""},
    {L"\uFF32\uFF45\uFF53\uFF55\uFF4C\uFF54", JAPANESE, true, "\x82\x71\x82\x85\x82\x93\x82\x95\x82\x8C\x82\x94"},
    {L"\u30DD\u30B1\u30E2\u30F3", JAPANESE, true, "\x83\x7C\x83\x50\x83\x82\x83\x93"},
    {L"caf\u00E9", JAPANESE, false, ""},
    // UTF-8 spells every character, and refuses only half a surrogate pair.
    {L"\u30DD\u30B1\u30E2\u30F3", UTF8, true, "\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\xA2\xE3\x83\xB3"},
    {L"Pok\u0113mon", UTF8, true, "Pok\xC4\x93mon"},
    {L"half \xD83D pair", UTF8, false, ""},
    {L"", WESTERN_EUROPEAN, true, ""},
};

}  // namespace

int main()
{
    int failures = 0;
    int number = 0;
    for (const Case& c : CASES) {
        ++number;
        std::string narrow = "left over";
        const bool exact = converts_exactly(c.name, c.code_page, narrow);
        const std::string expected = c.exact ? c.narrow : "";
        if (exact != c.exact || narrow != expected) {
            std::printf("case %d (code page %u): exact %d, expected %d; narrow \"%s\"\n", number, c.code_page,
                        exact ? 1 : 0, c.exact ? 1 : 0, narrow.c_str());
            ++failures;
        }
    }
    std::printf("%d of %d cases passed\n", number - failures, number);
    return failures == 0 ? 0 : 1;
}
