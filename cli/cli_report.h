// The words and the JSON the command line prints. Pure formatting: every
// message for a command's result comes from the core's one table.
#pragma once

#include <string>
#include <vector>

#include "image_facts.h"

// The human-readable report for one examined image: a heading line with its
// name and one indented line per fact.
std::string info_text(const std::string& file, const ImageFacts& facts);

// One file's outcome for `info --json`. `file` is UTF-8 (invalid sequences are
// shown as U+FFFD); `facts` only count when `result` is IMAGE_DONE, and
// `message` and `reason` only when it is not.
struct InfoEntry {
    std::string file;
    ImageResult result = IMAGE_DONE;
    ImageFacts facts;
    std::string message;
    std::string reason;
};

// `info --json` prints one document, {"schema": 1, "files": [...]}, an element
// at a time as each file is examined: the opening, each entry (`first` for
// the one that needs no comma before it) and the close, with a newline.
std::string info_json_start();
std::string info_json_entry(const InfoEntry& entry, bool first);
std::string info_json_end();

// `text` as a quoted JSON string.
std::string json_string(const std::string& text);
