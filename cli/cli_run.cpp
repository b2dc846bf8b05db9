#include "cli_run.h"

#include "cli_arguments.h"
#include "cli_report.h"
#include "file_name_text.h"
#include "image_facts.h"
#include "image_transaction.h"

#ifndef CARTPATCH_VERSION
#error "the build defines CARTPATCH_VERSION as the project's version"
#endif

namespace {

constexpr char PROGRAM_NAME[] = "cartpatch-cli";

// The exit code so far, once the next file's result is known: the first
// failure sticks.
int first_failure(int exit_code, ImageResult result)
{
    return exit_code == EXIT_ALL_DONE ? static_cast<int>(result) : exit_code;
}

int run_image_command(const CliRequest& request, std::ostream& out, std::ostream& err)
{
    int exit_code = EXIT_ALL_DONE;
    for (const std::string& file : request.files) {
        const std::string& output = request.has_output ? request.output_path : file;
        const ImageResult result = run_image_command_on(request.command, file.c_str(), output.c_str());
        (result == IMAGE_DONE ? out : err) << result_line(file, request.command, result) << std::flush;
        exit_code = first_failure(exit_code, result);
    }
    return exit_code;
}

int run_info(const CliRequest& request, std::ostream& out, std::ostream& err)
{
    int exit_code = EXIT_ALL_DONE;
    bool shown_any = false;
    std::vector<InfoEntry> entries;
    for (const std::string& file : request.files) {
        RomImage image;
        const ImageResult result = load_image(file.c_str(), image);
        exit_code = first_failure(exit_code, result);
        if (result != IMAGE_DONE) {
            err << file << ": " << load_failure_text(result) << "\n" << std::flush;
        }
        const ImageFacts facts = result == IMAGE_DONE ? examine_image(image) : ImageFacts{};
        if (request.json) {
            entries.push_back({file_name_as_utf8(file), result, facts});
        } else if (result == IMAGE_DONE) {
            out << (shown_any ? "\n" : "") << info_text(file, facts) << std::flush;
            shown_any = true;
        }
    }
    if (request.json) {
        out << info_json(entries) << std::flush;
    }
    return exit_code;
}

}  // namespace

int run_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    CliRequest request;
    std::string problem;
    if (parse_arguments(arguments, request, problem) != PARSE_OK) {
        err << PROGRAM_NAME << ": " << problem << "\n" << usage_text() << std::flush;
        return EXIT_BAD_USAGE;
    }
    switch (request.action) {
    case ACTION_HELP:
        out << help_text() << std::flush;
        return EXIT_ALL_DONE;
    case ACTION_VERSION:
        out << PROGRAM_NAME << " " << CARTPATCH_VERSION << "\nLicense: " << CARTPATCH_LICENSE << "\n" << std::flush;
        return EXIT_ALL_DONE;
    case ACTION_INFO:
        return run_info(request, out, err);
    case ACTION_RUN_COMMAND:
        break;
    }
    return run_image_command(request, out, err);
}
