#include "dialog_units.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// The four horizontal and eight vertical units that make one base unit.
constexpr int BASE_UNIT_WIDTH = 4;
constexpr int BASE_UNIT_HEIGHT = 8;

void append_word(std::vector<WORD>& words, WORD word)
{
    words.push_back(word);
}

void append_string(std::vector<WORD>& words, const std::wstring& text)
{
    for (const wchar_t character : text) {
        words.push_back(static_cast<WORD>(character));
    }
    words.push_back(0);
}

// A classic template with no controls, no menu, the standard class, an
// empty caption and the given font.
std::vector<WORD> measuring_template(const std::wstring& font_face, int point_size)
{
    DLGTEMPLATE header{};
    header.style = WS_POPUP | DS_SETFONT;
    std::vector<WORD> words(sizeof header / sizeof(WORD));
    std::memcpy(words.data(), &header, sizeof header);
    append_word(words, 0);  // no menu
    append_word(words, 0);  // standard dialog class
    append_string(words, L"");
    append_word(words, static_cast<WORD>(point_size));
    append_string(words, font_face);
    return words;
}

INT_PTR CALLBACK ignore_messages(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

}  // namespace

bool dialog_base_units(const std::wstring& font_face, int point_size, DialogBaseUnits& units)
{
    const std::vector<WORD> words = measuring_template(font_face, point_size);
    // Templates must start on a DWORD boundary; a fresh DWORD buffer does.
    std::vector<DWORD> aligned((words.size() * sizeof(WORD) + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));
    const HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<const DLGTEMPLATE*>(aligned.data()),
                                                   nullptr, ignore_messages, 0);
    if (dialog == nullptr) {
        return false;
    }
    RECT base{0, 0, BASE_UNIT_WIDTH, BASE_UNIT_HEIGHT};
    const bool mapped = MapDialogRect(dialog, &base) != FALSE;
    DestroyWindow(dialog);
    units.horizontal = base.right;
    units.vertical = base.bottom;
    return mapped;
}
