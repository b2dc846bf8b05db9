// cartpatch-cli: the image commands for batch work and scripts.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "file_access.h"

namespace {

// sysexits.h's EX_SOFTWARE: the program itself failed, not a file.
constexpr int EXIT_INTERNAL_ERROR = 70;

}  // namespace

int main(int argc, char** argv)
{
    prepare_for_interruptions();
    try {
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return run_cli(arguments, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        std::cerr << "cartpatch-cli: " << failure.what() << "\n";
        return EXIT_INTERNAL_ERROR;
    }
}
