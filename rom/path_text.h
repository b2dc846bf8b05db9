// Names as the system hands them to the program's narrow calls. Where the
// process's code page is not UTF-8 (Windows before 10 1903, or a copy of the
// program without its manifest), the system quietly turns characters that
// code page lacks into their nearest spelling: "Ｒｅｓｕｌｔ" becomes "Result".
// A name that changed that way names another file, so it must not be used.
#pragma once

#include <string>

// Whether every character of the NUL-terminated `wide` has its own spelling
// in `code_page`, and, when it has, that spelling in `narrow`. Pure: the code
// page is a parameter, not the system's. Windows only.
bool converts_exactly(const wchar_t* wide, unsigned code_page, std::string& narrow);
