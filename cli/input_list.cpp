/*
 * Turns the FILE arguments into the run's inputs. Under `recursive`, an exactly spelt folder is
 * replaced by its image files and its unlistable subfolders, sorted by path. Each input is then
 * looked up once, and a later duplicate, by identity or by text, is dropped, so the first spelling
 * wins. Unlisted and inexact inputs stay in the list and are refused later by input_can_be_opened.
 */
#include "input_list.h"

#include <algorithm>

#include "folder_walk.h"

namespace {

// The folder's image files and unlistable subfolders, in path order.
std::vector<RunInput> folder_inputs(const std::string& folder)
{
    std::vector<ProgramArgument> found;
    std::vector<UnlistedFolder> unlisted;
    find_image_files(folder, found, unlisted);
    std::vector<RunInput> inputs;
    for (const ProgramArgument& file : found) {
        inputs.push_back({file, false, {}, false, {}});
    }
    for (const UnlistedFolder& place : unlisted) {
        // An unlisted folder becomes an input carrying its listing failure, so the run reports it
        // as a failed file.
        inputs.push_back({{place.path, true}, false, {}, true, place.failure});
    }
    // std::string compares as unsigned bytes.
    std::sort(inputs.begin(), inputs.end(),
              [](const RunInput& first, const RunInput& second) { return first.name.text < second.name.text; });
    return inputs;
}

bool seen_before(const std::vector<RunInput>& kept, const RunInput& input)
{
    return std::any_of(kept.begin(), kept.end(), [&input](const RunInput& earlier) {
        // Identity is compared only when both inputs were found. Equal text still catches a
        // missing name given twice.
        const bool same_file = earlier.exists && input.exists && is_same_file(earlier.state, input.state);
        return same_file || earlier.name.text == input.name.text;
    });
}

}  // namespace

std::vector<RunInput> collect_inputs(const std::vector<ProgramArgument>& arguments, bool recursive)
{
    std::vector<RunInput> named;
    for (const ProgramArgument& argument : arguments) {
        // Only an exact name is tested as a folder. An inexact one stays a single input that is
        // refused later.
        if (recursive && argument.exact && is_folder(argument.text.c_str())) {
            const std::vector<RunInput> inside = folder_inputs(argument.text);
            named.insert(named.end(), inside.begin(), inside.end());
        } else {
            named.push_back({argument, false, {}, false, {}});
        }
    }
    std::vector<RunInput> kept;
    for (RunInput& input : named) {
        // A name that did not come through exactly is never looked up: it
        // could name another file.
        input.exists = !input.unlisted && input.name.exact && file_state_at(input.name.text.c_str(), input.state);
        // Earlier inputs are kept and later ones dropped, so the order given survives.
        if (!seen_before(kept, input)) {
            kept.push_back(input);
        }
    }
    return kept;
}

bool input_can_be_opened(const RunInput& input, ImageFailure& failure)
{
    if (input.unlisted) {
        failure = input.listing_failure;
        return false;
    }
    if (!input.name.exact) {
        failure = failure_of(FAILURE_NAME_UNUSABLE);
        return false;
    }
    return true;
}

bool is_an_input(const std::vector<RunInput>& inputs, const FileState& state)
{
    // A missing input has no state and never matches.
    return std::any_of(inputs.begin(), inputs.end(),
                       [&state](const RunInput& input) { return input.exists && is_same_file(input.state, state); });
}
