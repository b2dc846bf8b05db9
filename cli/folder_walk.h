// The one platform-dependent part of -r: listing folders. Which names count
// and their order are decided by the caller.
#pragma once

#include <string>
#include <vector>

#include "image_failure.h"
#include "program_arguments.h"

// Whether `path` names a folder, links followed.
bool is_folder(const char* path);

// A folder that could not be listed, and why.
struct UnlistedFolder {
    std::string path;
    ImageFailure failure;
};

// Adds every file under `folder`, in its subfolders too, whose name has an
// image extension, in no particular order. Links are followed, but no folder
// is entered twice, so a link back up the tree ends there. A name the system
// could not pass on exactly (Windows) is marked so.
void find_image_files(const std::string& folder, std::vector<ProgramArgument>& found,
                      std::vector<UnlistedFolder>& unlisted);
