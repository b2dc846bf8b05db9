// cartpatch-cli: the image commands for batch work and scripts.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "file_access.h"
#include "program_arguments.h"

namespace {

// sysexits.h's EX_SOFTWARE: the program itself failed, not a file.
constexpr int EXIT_INTERNAL_ERROR = 70;

}  // namespace

int main(int argc, char** argv)
{
    prepare_for_interruptions();
    try {
        std::vector<std::string> arguments;
        for (const ProgramArgument& argument : program_arguments(argc, argv)) {
            arguments.push_back(argument.text);
        }
        return run_cli(arguments, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        std::cerr << "cartpatch-cli: " << failure.what() << "\n";
        return EXIT_INTERNAL_ERROR;
    }
}
