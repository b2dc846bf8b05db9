/*
 * Runs one image command over every input of a request. The inputs are gathered once in the
 * constructor and the destination is chosen once. Then each input goes through process, and its
 * report is tallied and printed: failures go to the error stream, the rest to standard output
 * unless quiet. process checks, in order, that the input opens, that the output name is exact,
 * that a folder result is not taken already and that the size is plausible, then edits the file
 * or, in a dry run, its copy in memory. Result paths written into a folder are kept in claimed_,
 * so a later input whose result would land on the same file is refused.
 */
#include "command_run.h"

#include "command_verdict.h"
#include "file_report.h"
#include "folder_walk.h"
#include "input_list.h"
#include "path_parts.h"

namespace {

constexpr char RESULT_IS_AN_INPUT[] = "the result would replace an input of this run";
constexpr char FOLDER_HINT[] = "; -r takes the images under it";
constexpr char RESULT_TAKEN[] = "an earlier file of this run has the same result name";

// IN_PLACE is the default: with neither -d nor -o, each result replaces its own input.
enum Destination {
    IN_PLACE,
    OUTPUT_FILE,    // -o FILE
    OUTPUT_FOLDER,  // -d DIR, or -o naming a folder
};

// A result path that a file of the run has taken already.
struct ClaimedResult {
    std::string path;
    bool exists = false;
    FileState state;
};

class CommandRun {
public:
    // The inputs are collected here, before run, so choose_destination can count them.
    CommandRun(const CliRequest& request, TextOutput& out, TextOutput& err)
        : request_(request), out_(out), err_(err), inputs_(collect_inputs(request.files, request.recursive))
    {
    }

    int run()
    {
        // The destination is settled before the loop, so -o with several inputs fails with
        // EXIT_BAD_USAGE before any file is read or written.
        if (!choose_destination()) {
            return EXIT_BAD_USAGE;
        }
        for (const RunInput& input : inputs_) {
            const FileReport report = process(input);
            tally_.add(report);
            if (report.outcome == OUTCOME_FAILED) {
                err_.write(report_line(report));
            } else if (!request_.quiet) {
                out_.write(report_line(report));
            }
        }
        // The summary follows only when there is more than one file. For example, 3 files with 2
        // changed and 1 failed give "3 files: 2 changed, 0 skipped, 1 failed".
        if (tally_.files() > 1) {
            err_.write(tally_.summary_line());
        }
        return tally_.exit_status();
    }

private:
    bool choose_destination()
    {
        if (request_.has_output_dir) {
            destination_ = OUTPUT_FOLDER;
            folder_ = request_.output_dir;
        } else if (request_.has_output && request_.output.exact && is_folder(request_.output.text.c_str())) {
            destination_ = OUTPUT_FOLDER;
            folder_ = request_.output;
        } else if (request_.has_output) {
            destination_ = OUTPUT_FILE;
            // Two inputs with -o FILE would both write one file, so the run is refused before it
            // starts.
            if (inputs_.size() > 1) {
                err_.write(std::string(PROGRAM_NAME) + ": -o names one output file for one input; " +
                           "name a folder, or use -d, for several\n" + usage_text());
                return false;
            }
        }
        return true;
    }

    FileReport process(const RunInput& input)
    {
        const std::string& name = input.name.text;
        ImageFailure unusable;
        if (!input_can_be_opened(input, unusable)) {
            return failure_report(request_.command, IMAGE_BAD_INPUT, name, failure_reason(unusable));
        }
        // For IN_PLACE, output_path returns the input, so both paths name the same file.
        const FilePaths paths = {name, output_path(name)};
        // A destination name the system could not pass on exactly fails the file as a write
        // failure with FAILURE_NAME_UNUSABLE, reported against the output path.
        if (destination_ != IN_PLACE && !output_is_exact()) {
            return failure_report(request_.command, IMAGE_WRITE_FAILED, paths.output,
                                  failure_reason(failure_of(FAILURE_NAME_UNUSABLE)));
        }
        // Only folder results are claimed: OUTPUT_FILE has just one input, and in place each
        // result is its own input.
        if (destination_ == OUTPUT_FOLDER) {
            const std::string collision = claim_result(paths.output);
            if (!collision.empty()) {
                return failure_report(request_.command, IMAGE_WRITE_FAILED, paths.output, collision);
            }
        }
        // Never read a file whole only to find it far too large to be a cartridge.
        if (!request_.force && input.exists && input.state.size > LARGEST_CARTRIDGE_SIZE) {
            return not_a_cartridge_report(name, CARTRIDGE_TOO_LARGE);
        }
        // A dry run loads the file and edits only the copy in memory, so nothing on disk changes.
        FileReport report = request_.dry_run ? examine(paths) : edit(paths);
        // The claim is refreshed whatever the result, so it records the identity of a file that
        // now exists at that path.
        if (destination_ == OUTPUT_FOLDER) {
            update_claim(paths.output);
        }
        // A folder named without -r fails to load as an image, so the hint pointing to -r is
        // appended to the system's reason.
        if (report.result == IMAGE_BAD_INPUT && !request_.recursive && is_folder(name.c_str())) {
            report.reason += FOLDER_HINT;
        }
        return report;
    }

    FileReport edit(const FilePaths& paths)
    {
        EditVerdict verdict;
        const ImageCommand command = request_.command;
        const bool force = request_.force;
        // The lambda takes command and force by value and verdict by reference, so the
        // transaction's call fills the verdict that report_for reads afterwards.
        const ImageEdit checked = [command, force, &verdict](RomImage& image) {
            return checked_edit(command, force, image, verdict);
        };
        const std::string backup = paths.input + request_.backup_suffix;
        TransactionOptions options;
        // A backup is made only in place. options holds backup.c_str(), which stays valid because
        // backup lives until the transaction call returns.
        if (destination_ == IN_PLACE && request_.backup) {
            options.backup_path = backup.c_str();
        }
        ImageFailure failure;
        const ImageResult result =
            run_image_transaction(paths.input.c_str(), paths.output.c_str(), checked, &failure, options);
        return report_for(command, false, result, verdict, failure, paths);
    }

    // A dry run: the same load and checks, the edit on the copy in memory.
    FileReport examine(const FilePaths& paths)
    {
        EditVerdict verdict;
        ImageFailure failure;
        RomImage image;
        ImageResult result = load_image(paths.input.c_str(), image, &failure);
        if (result == IMAGE_DONE) {
            result = checked_edit(request_.command, request_.force, image, verdict);
        }
        return report_for(request_.command, true, result, verdict, failure, paths);
    }

    std::string output_path(const std::string& input) const
    {
        switch (destination_) {
        case OUTPUT_FILE: return request_.output.text;
        // With -d out and input roms/a.gba, the result is path_in_folder on "out" and the input's
        // base name.
        case OUTPUT_FOLDER: return path_in_folder(folder_.text, base_name(input));
        case IN_PLACE: break;
        }
        return input;
    }

    // With -o, the output name's own exactness counts; with a folder, the folder's.
    bool output_is_exact() const { return destination_ == OUTPUT_FILE ? request_.output.exact : folder_.exact; }

    // Takes the result path for the current file; the reason it cannot be
    // taken, or empty.
    std::string claim_result(const std::string& path)
    {
        // A result that already exists as one of this run's inputs is refused by file identity.
        // Otherwise it is compared with each earlier claim: by identity when both exist, and by
        // same_new_path on the text otherwise.
        ClaimedResult claim{path, false, {}};
        claim.exists = file_state_at(path.c_str(), claim.state);
        if (claim.exists && is_an_input(inputs_, claim.state)) {
            return RESULT_IS_AN_INPUT;
        }
        for (const ClaimedResult& earlier : claimed_) {
            const bool same_file = claim.exists && earlier.exists && is_same_file(claim.state, earlier.state);
            if (same_file || same_new_path(earlier.path, path)) {
                return RESULT_TAKEN;
            }
        }
        // A claim is added only when accepted, so process reaches update_claim only for a claim
        // that was just pushed.
        claimed_.push_back(claim);
        return "";
    }

    // The file just written now stands at the claimed path; a later name
    // that reaches it by another spelling is then known by its identity.
    void update_claim(const std::string& path)
    {
        // back() is the claim made by this process call; the path check keeps another entry from
        // being overwritten.
        ClaimedResult& claim = claimed_.back();
        if (claim.path == path) {
            claim.exists = file_state_at(path.c_str(), claim.state);
        }
    }

    const CliRequest& request_;
    TextOutput& out_;
    TextOutput& err_;
    std::vector<RunInput> inputs_;
    Destination destination_ = IN_PLACE;
    ProgramArgument folder_;
    std::vector<ClaimedResult> claimed_;
    RunTally tally_;
};

}  // namespace

int run_image_commands(const CliRequest& request, TextOutput& out, TextOutput& err)
{
    return CommandRun(request, out, err).run();
}
