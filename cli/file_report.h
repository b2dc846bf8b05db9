// How each file of a run ended, the line that says so, and the run's summary
// and exit status. Pure formatting and counting.
#pragma once

#include <string>

#include "image_transaction.h"

constexpr char PROGRAM_NAME[] = "cartpatch-cli";

enum FileOutcome {
    OUTCOME_CHANGED,  // the result was written (or, in a dry run, would be)
    OUTCOME_SKIPPED,  // nothing to do
    OUTCOME_FAILED,
};

struct FileReport {
    FileOutcome outcome = OUTCOME_CHANGED;
    ImageResult result = IMAGE_DONE;  // a failed file's code
    std::string path;    // the file the line is about: the output for a write failure
    std::string words;   // what happened, in the window's words where it has them
    std::string reason;  // the system's reason for a failure, or empty
};

// "PATH: words" for a changed or skipped file, "cartpatch-cli: PATH: words
// (reason)" for a failed one, with a newline.
std::string report_line(const FileReport& report);

// `name` with control characters escaped (\n, \t, \x1b ...), so that a name
// cannot move the cursor, recolour the terminal or fake a line of its own.
std::string shown_name(const std::string& name);

class RunTally {
public:
    void add(const FileReport& report);
    // The highest failed file's code, or EXIT_ALL_DONE when none failed.
    int exit_status() const { return worst_failure_; }
    int files() const { return changed_ + skipped_ + failed_; }
    // "200 files: 195 changed, 3 skipped, 2 failed" and a newline.
    std::string summary_line() const;

private:
    int changed_ = 0;
    int skipped_ = 0;
    int failed_ = 0;
    int worst_failure_ = 0;
};
