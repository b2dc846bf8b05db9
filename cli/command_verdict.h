// The command line's own rules around a command's edit, on an image in
// memory: refuse what is no cartridge image, skip what is done already, and
// say how the file ended. Pure; the same for a real run and a dry run.
#pragma once

#include <string>

#include "cartridge_header.h"
#include "file_report.h"
#include "image_commands.h"

// What the checks found before the edit.
struct EditVerdict {
    CartridgeProblem problem = CARTRIDGE_OK;  // set only without --force
    bool already_done = false;      // the command's change is there already
    bool removes_multirom = false;  // intro removal takes a multi-ROM record away
};

// The cartridge check (unless `force`) and the already-done check, then the
// command's own edit. IMAGE_REFUSED, with `verdict` saying why, leaves the
// image as it was.
ImageResult checked_edit(ImageCommand command, bool force, RomImage& image, EditVerdict& verdict);

// The two paths a file's line may name.
struct FilePaths {
    std::string input;
    std::string output;
};

// How the file ended, from the command's result and what came with it.
FileReport report_for(ImageCommand command, bool dry_run, ImageResult result, const EditVerdict& verdict,
                      const ImageFailure& failure, const FilePaths& paths);

// A failed file's report that names `path`: the command's words for
// `result`, with `reason`.
FileReport failure_report(ImageCommand command, ImageResult result, const std::string& path,
                          const std::string& reason);

// The report for a file that is no cartridge image.
FileReport not_a_cartridge_report(const std::string& path, CartridgeProblem problem);
