// Stand-in for the core's Windows-only check of a name against a code page,
// for the two code pages the stand-in knows: UTF-8, which spells every
// character but half a surrogate pair, and 1252, taken as Latin-1.
#include "fake_window_system.h"
#include "path_text.h"

namespace {

constexpr wchar_t SURROGATES_START = 0xD800;
constexpr wchar_t SURROGATES_END = 0xE000;
constexpr wchar_t LATIN1_CONTROLS_START = 0x80;
constexpr wchar_t LATIN1_CONTROLS_END = 0xA0;
constexpr wchar_t LATIN1_END = 0x100;

bool spelt_in(wchar_t character, unsigned code_page)
{
    if (code_page == CODE_PAGE_UTF8) {
        return character < SURROGATES_START || character >= SURROGATES_END;
    }
    return character < LATIN1_END && (character < LATIN1_CONTROLS_START || character >= LATIN1_CONTROLS_END);
}

}  // namespace

bool converts_exactly(const wchar_t* wide, unsigned code_page, std::string& narrow)
{
    narrow.clear();
    const std::wstring text(wide);
    for (const wchar_t character : text) {
        if (!spelt_in(character, code_page)) {
            return false;
        }
    }
    narrow = code_page == CODE_PAGE_UTF8 ? utf8_of(text) : std::string(text.begin(), text.end());
    return true;
}
