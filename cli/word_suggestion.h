// A hint for a misspelt word: the closest of the words the program knows.
#pragma once

#include <string>
#include <vector>

// The known word closest to `typed` by edits (a letter added, dropped,
// changed or two swapped), or empty when none is close enough to be meant.
std::string closest_word(const std::string& typed, const std::vector<std::string>& known);
