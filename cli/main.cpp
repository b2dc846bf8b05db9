// cartpatch-cli: the image commands for batch work and scripts.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "file_access.h"
#include "image_commands.h"
#include "program_arguments.h"

namespace {

// sysexits.h's EX_SOFTWARE: the program itself failed, not a file.
constexpr int EXIT_INTERNAL_ERROR = 70;
constexpr char OUTPUT_OPTION[] = "-o";

// A name the system could not pass on exactly stands for a lookalike file,
// so no argument is acted on while one is there: as an input it counts as
// not opened, as the output of -o as not written (words that every command
// shares).
int refuse_inexact_names(const std::vector<ProgramArgument>& arguments)
{
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        if (arguments[at].exact) {
            continue;
        }
        const bool is_output = at > 0 && arguments[at - 1].text == OUTPUT_OPTION;
        const ImageResult result = is_output ? IMAGE_WRITE_FAILED : IMAGE_BAD_INPUT;
        std::cerr << "cartpatch-cli: " << arguments[at].text << ": " << image_result_text(COMMAND_TRIM_FFS, result)
                  << " (" << failure_reason(failure_of(FAILURE_NAME_UNUSABLE)) << ")\n";
        return result;
    }
    return IMAGE_DONE;
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_for_interruptions();
    try {
        const std::vector<ProgramArgument> given = program_arguments(argc, argv);
        if (const int refused = refuse_inexact_names(given)) {
            return refused;
        }
        std::vector<std::string> arguments;
        for (const ProgramArgument& argument : given) {
            arguments.push_back(argument.text);
        }
        return run_cli(arguments, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        std::cerr << "cartpatch-cli: " << failure.what() << "\n";
        return EXIT_INTERNAL_ERROR;
    }
}
