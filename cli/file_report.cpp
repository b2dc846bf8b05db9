/*
 * Formats each file's report line, escaping control bytes in names, and counts outcomes for the
 * run's summary and exit status. shown_name passes other bytes through unchanged, UTF-8 sequences
 * included.
 */
#include "file_report.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE_CHARACTER = 0x7F;
// U+0080 to U+009F in UTF-8: C2 80 to C2 9F. Some terminals obey these as
// control codes too (U+009B starts an escape sequence).
constexpr unsigned char C1_LEAD = 0xC2;
constexpr unsigned char C1_FIRST = 0x80;
constexpr unsigned char C1_LAST = 0x9F;

bool is_c1_control_at(const std::string& name, std::size_t at)
{
    // A lone 0xC2 as the final byte is no C1 control and passes through as it is.
    if (static_cast<unsigned char>(name[at]) != C1_LEAD || at + 1 >= name.size()) {
        return false;
    }
    const auto next = static_cast<unsigned char>(name[at + 1]);
    return next >= C1_FIRST && next <= C1_LAST;
}

std::string escaped_byte(unsigned char byte)
{
    switch (byte) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
    }
    // "\\x00" fills five bytes with its terminator: room for a backslash, x, two hex digits and
    // the null.
    char escape[sizeof "\\x00"];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
    return escape;
}

}  // namespace

std::string report_line(const FileReport& report)
{
    const std::string line = shown_name(report.path) + ": " + report.words;
    if (report.outcome != OUTCOME_FAILED) {
        return line + "\n";
    }
    // For example: "cartpatch-cli: a.gba: words (reason)". The parenthesis is left out when the
    // reason is empty.
    return std::string(PROGRAM_NAME) + ": " + line + (report.reason.empty() ? "" : " (" + report.reason + ")") + "\n";
}

std::string shown_name(const std::string& name)
{
    std::string shown;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (is_c1_control_at(name, at)) {
            // Both bytes of a C1 control are escaped, so U+009B shows as \xc2\x9b; the increment
            // skips the second byte.
            shown += escaped_byte(byte) + escaped_byte(static_cast<unsigned char>(name[at + 1]));
            ++at;
        } else if (byte < FIRST_PRINTABLE || byte == DELETE_CHARACTER) {
            shown += escaped_byte(byte);
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

void RunTally::add(const FileReport& report)
{
    switch (report.outcome) {
    case OUTCOME_CHANGED: ++changed_; break;
    case OUTCOME_SKIPPED: ++skipped_; break;
    case OUTCOME_FAILED:
        ++failed_;
        // Failure codes 2 and 4 leave 4. worst_failure_ starts at 0, so a run with no failures
        // exits with 0.
        worst_failure_ = std::max(worst_failure_, static_cast<int>(report.result));
        break;
    }
}

std::string RunTally::summary_line() const
{
    return std::to_string(files()) + " files: " + std::to_string(changed_) + " changed, " + std::to_string(skipped_) +
           " skipped, " + std::to_string(failed_) + " failed\n";
}
