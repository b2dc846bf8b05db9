#include "word_suggestion.h"

#include <algorithm>
#include <cctype>

namespace {

// A word of N letters is taken as a misspelling within N / 3 edits, and never
// more than this many: "info" for "foo" would be a guess, not a hint.
constexpr std::size_t MOST_EDITS = 3;
constexpr std::size_t LETTERS_PER_EDIT = 3;

char folded(char letter)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

// Edits between the two words, case aside, a swap of neighbours counting one.
std::size_t edit_distance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> cost(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        cost[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        cost[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, cost[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
                cost[i][j] = std::min(cost[i][j], cost[i - 2][j - 2] + 1);
            }
        }
    }
    return cost[a.size()][b.size()];
}

}  // namespace

std::string closest_word(const std::string& typed, const std::vector<std::string>& known)
{
    std::string best;
    std::size_t best_distance = 0;
    for (const std::string& word : known) {
        const std::size_t distance = edit_distance(typed, word);
        const std::size_t allowed = std::min(MOST_EDITS, std::max<std::size_t>(1, word.size() / LETTERS_PER_EDIT));
        if (distance <= allowed && (best.empty() || distance < best_distance)) {
            best = word;
            best_distance = distance;
        }
    }
    return best;
}
