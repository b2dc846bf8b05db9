#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "path_text.h"
#include "program_arguments.h"

namespace {

constexpr wchar_t PATTERN_CHARACTERS[] = L"*?";
constexpr wchar_t FOLDER_SEPARATORS[] = L"\\/:";
constexpr wchar_t OPTION_MARK = L'-';

// Wide text as a NUL-terminated array: std::wstring would bring its whole
// library part into the program.
using WideText = std::vector<wchar_t>;

WideText wide_text(const wchar_t* text, std::size_t length)
{
    WideText wide(text, text + length);
    wide.push_back(L'\0');
    return wide;
}

// The spelling the narrow calls would have been given: the best fit.
std::string best_fit(const wchar_t* wide)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return std::string();
    }
    std::vector<char> narrow(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), length, nullptr, nullptr);
    return std::string(narrow.data());
}

bool is_dot_entry(const wchar_t* name)
{
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// How much of `pattern` is its folder, separator included: the names found
// are put behind it, as the user wrote it.
std::size_t folder_length(const wchar_t* pattern)
{
    std::size_t length = 0;
    for (std::size_t at = 0; pattern[at] != L'\0'; ++at) {
        if (std::wcschr(FOLDER_SEPARATORS, pattern[at]) != nullptr) {
            length = at + 1;
        }
    }
    return length;
}

// The names that `pattern` matches, sorted byte by byte; the pattern itself
// when it matches nothing, as a shell leaves it.
std::vector<ProgramArgument> expand(const wchar_t* pattern)
{
    std::vector<ProgramArgument> matches;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        const std::size_t folder = folder_length(pattern);
        do {
            if (is_dot_entry(found.cFileName)) {
                continue;
            }
            WideText name = wide_text(pattern, folder);
            name.insert(name.end() - 1, found.cFileName, found.cFileName + std::wcslen(found.cFileName));
            matches.push_back(narrow_argument(name.data()));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (matches.empty()) {
        matches.push_back(narrow_argument(pattern));
    }
    std::sort(matches.begin(), matches.end(),
              [](const ProgramArgument& first, const ProgramArgument& second) { return first.text < second.text; });
    return matches;
}

bool is_pattern(const wchar_t* argument)
{
    return argument[0] != OPTION_MARK && std::wcspbrk(argument, PATTERN_CHARACTERS) != nullptr;
}

}  // namespace

std::vector<ProgramArgument> program_arguments(int argc, char** argv)
{
    // The arguments are taken again from the wide command line, which holds
    // them as typed; argv holds them after the code page's best fit.
    int count = 0;
    LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<ProgramArgument> arguments;
    if (wide == nullptr) {
        for (int at = 1; at < argc; ++at) {
            arguments.push_back({argv[at], true});
        }
        return arguments;
    }
    for (int at = 1; at < count; ++at) {
        if (is_pattern(wide[at])) {
            const std::vector<ProgramArgument> matches = expand(wide[at]);
            arguments.insert(arguments.end(), matches.begin(), matches.end());
        } else {
            arguments.push_back(narrow_argument(wide[at]));
        }
    }
    LocalFree(wide);
    return arguments;
}

ProgramArgument narrow_argument(const wchar_t* wide)
{
    ProgramArgument argument;
    argument.exact = converts_exactly(wide, GetACP(), argument.text);
    if (!argument.exact) {
        argument.text = best_fit(wide);
    }
    return argument;
}
