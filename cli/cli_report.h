// The words and the JSON the command line prints. Pure formatting: every
// message for a command's result comes from the core's one table.
#pragma once

#include <string>
#include <vector>

#include "image_commands.h"
#include "image_facts.h"

// "NAME: <the window's words for the result>" and a newline.
std::string result_line(const std::string& file, ImageCommand command, ImageResult result);

// The message for a file that `info` could not load. Loading fails alike for
// every command, and every command words those failures alike.
const char* load_failure_text(ImageResult result);

// The human-readable report for one loaded image: a heading line with its name
// and one indented line per fact.
std::string info_text(const std::string& file, const ImageFacts& facts);

// One file's outcome for `info --json`. `file` is UTF-8 (invalid sequences are
// shown as U+FFFD); `facts` only counts when `result` is IMAGE_DONE.
struct InfoEntry {
    std::string file;
    ImageResult result = IMAGE_DONE;
    ImageFacts facts;
};

// A JSON array with one object per entry, in order, ending in a newline.
std::string info_json(const std::vector<InfoEntry>& entries);

// `text` as a quoted JSON string.
std::string json_string(const std::string& text);
