// File names as text for JSON, which must be UTF-8. On Linux names are taken
// to be UTF-8 already; on Windows they arrive in the ANSI code page.
#pragma once

#include <string>

std::string file_name_as_utf8(const std::string& name);

#ifdef _WIN32
// The name as wide text, read in the ANSI code page; empty when it does not
// convert.
std::wstring wide_file_name(const std::string& name);
#endif
