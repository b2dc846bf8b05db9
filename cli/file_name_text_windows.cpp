#include <windows.h>

#include <string>
#include <vector>

#include "file_name_text.h"

// A name that does not convert is shown as it came; JSON output then marks
// its stray bytes as replacement characters.
std::wstring wide_file_name(const std::string& name)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
    return std::wstring(wide.data(), wide.size());
}

std::string file_name_as_utf8(const std::string& name)
{
    // Under the program's manifest the process's code page is UTF-8 already;
    // on an older Windows names arrive in its ANSI code page.
    if (name.empty() || GetACP() == CP_UTF8) {
        return name;
    }
    const std::wstring wide = wide_file_name(name);
    const int wide_length = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    if (wide.empty() || length <= 0) {
        return name;
    }
    std::vector<char> utf8(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), length, nullptr, nullptr);
    return std::string(utf8.data(), utf8.size());
}
