// The pieces of a path the command line takes apart and puts together. Pure;
// the folder separator is the platform's.
#pragma once

#include <string>

// The last part of a path: "game.gba" for "roms/game.gba".
std::string base_name(const std::string& path);

// `name` inside `folder`, with one separator between them.
std::string path_in_folder(const std::string& folder, const std::string& name);

// Whether the name ends in .gba, .agb or .bin, in any case.
bool has_image_extension(const std::string& name);

// Whether two names that do not exist yet would name one file: the same
// text, letter case aside where the file system ignores it (Windows).
bool same_new_path(const std::string& first, const std::string& second);
