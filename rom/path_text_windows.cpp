#include <windows.h>

#include <cwchar>
#include <vector>

#include "path_text.h"

namespace {

// UTF-8 has a spelling for every character; it only refuses a lone half of a
// surrogate pair, and the best-fit flags are not allowed with it.
DWORD exact_flags(unsigned code_page)
{
    return code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
}

}  // namespace

bool converts_exactly(const wchar_t* wide, unsigned code_page, std::string& narrow)
{
    narrow.clear();
    const int wide_length = static_cast<int>(std::wcslen(wide));
    if (wide_length == 0) {
        return true;
    }
    const DWORD flags = exact_flags(code_page);
    BOOL used_default = FALSE;
    BOOL* const defaulted = code_page == CP_UTF8 ? nullptr : &used_default;
    const int length = WideCharToMultiByte(code_page, flags, wide, wide_length, nullptr, 0, nullptr, defaulted);
    if (length <= 0 || used_default) {
        return false;
    }
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (WideCharToMultiByte(code_page, flags, wide, wide_length, bytes.data(), length, nullptr, defaulted) !=
            length ||
        used_default) {
        return false;
    }
    narrow.assign(bytes.data(), bytes.size());
    return true;
}
