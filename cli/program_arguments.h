// The program's arguments after its name, as the user meant them. On Windows
// the program expands `*` and `?` itself, as cmd and PowerShell leave that to
// programs, and marks an argument that the system could not pass on exactly
// in the process's code page: acting on its best-fit spelling would touch a
// lookalike file instead of the one named.
#pragma once

#include <string>
#include <vector>

struct ProgramArgument {
    std::string text;
    bool exact = true;  // false: the system changed characters it cannot hold
};

std::vector<ProgramArgument> program_arguments(int argc, char** argv);

#ifdef _WIN32
// A name the system gave as wide text, in the process's code page: exact, or
// marked and spelt as the narrow calls would have had it (the best fit).
ProgramArgument narrow_argument(const wchar_t* wide);
#endif
