/*
 * Wraps a command's edit in the command line's checks and turns the result into a FileReport.
 * checked_edit runs the cartridge check (skipped with force), then the already-done check, then
 * the edit, recording in EditVerdict why it refused. report_for later reads that verdict to tell a
 * refusal that is skipped from one that fails. All wording comes from command_line_words and
 * image_result_text, so a real run and a dry run share it.
 */
#include "command_verdict.h"

#include "rom_operations.h"

namespace {

constexpr char MULTIROM_REMOVED[] = " (multi-ROM patch removed)";
constexpr char MULTIROM_WOULD_GO[] = " (the multi-ROM patch with it)";

// A cartridge problem outranks already-done, and both outrank the command's own refusal. A refusal
// the words mark as nothing to do is skipped; any other refusal fails.
FileReport refusal_report(ImageCommand command, const EditVerdict& verdict, const std::string& input)
{
    const CommandLineWords& words = command_line_words(command);
    if (verdict.problem != CARTRIDGE_OK) {
        return not_a_cartridge_report(input, verdict.problem);
    }
    if (verdict.already_done) {
        return {OUTCOME_SKIPPED, IMAGE_REFUSED, input, words.already_done, ""};
    }
    if (words.refusal_is_nothing_to_do) {
        return {OUTCOME_SKIPPED, IMAGE_REFUSED, input, image_result_text(command, IMAGE_REFUSED), ""};
    }
    return failure_report(command, IMAGE_REFUSED, input, "");
}

}  // namespace

ImageResult checked_edit(ImageCommand command, bool force, RomImage& image, EditVerdict& verdict)
{
    // The verdict is reset so that nothing from an earlier file carries over.
    verdict = EditVerdict{};
    if (!force) {
        verdict.problem = cartridge_problem(image);
        if (verdict.problem != CARTRIDGE_OK) {
            return IMAGE_REFUSED;
        }
    }
    const CommandLineWords& words = command_line_words(command);
    // The already-done check runs only for commands that supply both is_done and its words.
    if (words.is_done != nullptr && words.already_done != nullptr && words.is_done(image)) {
        verdict.already_done = true;
        return IMAGE_REFUSED;
    }
    // This is recorded before the edit, because afterwards the record would no longer be there to
    // detect.
    verdict.removes_multirom = command == COMMAND_REMOVE_INTRO && is_multirom_patched(image);
    return edit_image_for(command, image);
}

FileReport report_for(ImageCommand command, bool dry_run, ImageResult result, const EditVerdict& verdict,
                      const ImageFailure& failure, const FilePaths& paths)
{
    switch (result) {
    case IMAGE_DONE: {
        const std::string words =
            dry_run ? command_line_words(command).would_change : image_result_text(command, IMAGE_DONE);
        // A real intro removal that took a multi-ROM record reads as the done words plus "
        // (multi-ROM patch removed)"; a dry run reads as the would-change words plus " (the
        // multi-ROM patch with it)".
        const char* note = !verdict.removes_multirom ? "" : dry_run ? MULTIROM_WOULD_GO : MULTIROM_REMOVED;
        return {OUTCOME_CHANGED, IMAGE_DONE, paths.input, words + note, ""};
    }
    case IMAGE_REFUSED: return refusal_report(command, verdict, paths.input);
    // A write failure names the output path; read and input failures fall through and name the
    // input.
    case IMAGE_WRITE_FAILED: return failure_report(command, result, paths.output, failure_reason(failure));
    case IMAGE_BAD_INPUT:
    case IMAGE_READ_FAILED: break;
    }
    return failure_report(command, result, paths.input, failure_reason(failure));
}

FileReport failure_report(ImageCommand command, ImageResult result, const std::string& path,
                          const std::string& reason)
{
    const char* words = image_result_text(command, result);
    // A result with no text for this command still gives a line, reading "unexpected result".
    return {OUTCOME_FAILED, result, path, words != nullptr ? words : "unexpected result", reason};
}

FileReport not_a_cartridge_report(const std::string& path, CartridgeProblem problem)
{
    return {OUTCOME_FAILED, IMAGE_REFUSED, path,
            std::string("not a Game Boy Advance cartridge image (") + cartridge_problem_text(problem) +
                "); use --force to edit it anyway",
            ""};
}
