/*
 * Splits and joins paths at the platform's separators and compares file names. Letter case is
 * folded byte by byte with std::tolower for extensions, and for whole names only where the
 * platform ignores case.
 */
#include "path_parts.h"

#include <algorithm>
#include <cctype>

namespace {

#ifdef _WIN32
// Both slashes split a path on Windows, but a joined path always uses the backslash.
constexpr char SEPARATORS[] = "\\/";
constexpr char SEPARATOR = '\\';
constexpr bool CASE_BLIND_NAMES = true;
#else
constexpr char SEPARATORS[] = "/";
constexpr char SEPARATOR = '/';
constexpr bool CASE_BLIND_NAMES = false;
#endif

constexpr const char* IMAGE_EXTENSIONS[] = {".gba", ".agb", ".bin"};

bool is_separator(char character)
{
    return std::string(SEPARATORS).find(character) != std::string::npos;
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char letter) { return static_cast<char>(std::tolower(static_cast<unsigned char>(letter))); });
    return text;
}

}  // namespace

std::string base_name(const std::string& path)
{
    // With no separator the whole path is the name; a trailing separator gives an empty name.
    const std::size_t last = path.find_last_of(SEPARATORS);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string path_in_folder(const std::string& folder, const std::string& name)
{
    // "roms/" with "a.gba" gives "roms/a.gba"; an empty folder gives plain "a.gba".
    if (folder.empty() || is_separator(folder.back())) {
        return folder + name;
    }
    return folder + SEPARATOR + name;
}

bool has_image_extension(const std::string& name)
{
    const std::string lower = lower_case(name);
    for (const std::string extension : IMAGE_EXTENSIONS) {
        // Requiring a longer name means a bare ".gba" with nothing before it is not an image name.
        if (lower.size() > extension.size() &&
            lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0) {
            return true;
        }
    }
    return false;
}

bool same_new_path(const std::string& first, const std::string& second)
{
    return CASE_BLIND_NAMES ? lower_case(first) == lower_case(second) : first == second;
}
