#include "program_arguments.h"

std::vector<ProgramArgument> program_arguments(int argc, char** argv)
{
    std::vector<ProgramArgument> arguments;
    for (int at = 1; at < argc; ++at) {
        arguments.push_back({argv[at], true});
    }
    return arguments;
}
