/*
 * Runs the info command over the run's inputs, examining each from its header, entry target and
 * tail, and writes one report per file: text blocks or entries of one JSON document. A file that
 * fails is told on `err` and raises the exit status to the highest failing result. In JSON a
 * failed file still gets an entry with its message and reason; in text it gets none.
 */
#include "info_run.h"

#include <algorithm>

#include "cli_report.h"
#include "command_verdict.h"
#include "file_name_text.h"
#include "file_report.h"
#include "input_list.h"

namespace {

// Loading fails alike for every command, and every command words those
// failures alike.
constexpr ImageCommand ANY_COMMAND = COMMAND_REMOVE_INTRO;

ImageResult examine_input(const RunInput& input, ImageFacts& facts, ImageFailure& failure)
{
    // An unlisted folder or an inexact name is refused before any open, so examine_file never sees
    // it.
    if (!input_can_be_opened(input, failure)) {
        return IMAGE_BAD_INPUT;
    }
    return examine_file(input.name.text.c_str(), facts, failure);
}

}  // namespace

int run_info(const CliRequest& request, TextOutput& out, TextOutput& err)
{
    int exit_status = EXIT_ALL_DONE;
    bool shown_any = false;
    if (request.json) {
        out.write(info_json_start());
    }
    for (const RunInput& input : collect_inputs(request.files, request.recursive)) {
        const std::string& name = input.name.text;
        ImageFacts facts;
        ImageFailure failure;
        const ImageResult result = examine_input(input, facts, failure);
        const std::string reason = failure_reason(failure);
        if (result != IMAGE_DONE) {
            err.write(report_line(failure_report(ANY_COMMAND, result, name, reason)));
            // The exit status is the largest result met so far, so one file failing with a higher
            // code outweighs every lower one.
            exit_status = std::max(exit_status, static_cast<int>(result));
        }
        if (request.json) {
            const char* message = result == IMAGE_DONE ? "" : image_result_text(ANY_COMMAND, result);
            // The flag tells info_json_entry whether this is the first entry of the document.
            out.write(info_json_entry({file_name_as_utf8(name), result, facts, message, reason}, !shown_any));
            shown_any = true;
        } else if (result == IMAGE_DONE) {
            // A blank line goes between two reports but never before the first one shown.
            out.write((shown_any ? "\n" : "") + info_text(name, facts));
            shown_any = true;
        }
    }
    if (request.json) {
        out.write(info_json_end());
    }
    return exit_status;
}
