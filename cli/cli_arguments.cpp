/*
 * Turns the words after the program name into a CliRequest in three steps that must run in order.
 * read_action reads the first word as help, version, info or an image command. read_options runs
 * getopt_long over the rest, with letters and long options built from the one OPTIONS table, and
 * read_files then takes the words from getopt's optind onward as files. OptionWords gives getopt a
 * mutable argv and maps getopt's pointers back to the ProgramArgument each came from, so values
 * and files keep their exact flag. getopt's globals optind, opterr, optarg and optopt are the
 * state that is shared between these steps.
 */
#include "cli_arguments.h"

#include <getopt.h>

#include <cstring>
#include <iterator>

#include "word_suggestion.h"

namespace {

constexpr char HELP_OPTION[] = "--help";
constexpr char SHORT_HELP_OPTION[] = "-h";
constexpr char VERSION_OPTION[] = "--version";
constexpr char INFO_COMMAND[] = "info";
constexpr char STANDARD_STREAM[] = "-";
constexpr char PROGRAM_NAME[] = "cartpatch-cli";

// getopt's answers besides an option's own value.
constexpr int OPTIONS_ENDED = -1;
// With ':' leading the short letters, getopt answers '?' only for an unknown option and ':' for a
// missing value.
constexpr int UNKNOWN_OPTION = '?';
constexpr int MISSING_VALUE = ':';
// Values for options that have no one-letter form; past any character.
constexpr int JSON_OPTION = 0x100;

// A bit mask: an option applies when its bits meet the bit of the current action, and FOR_ALL
// meets both.
enum Applies { FOR_COMMANDS = 1, FOR_INFO = 2, FOR_ALL = FOR_COMMANDS | FOR_INFO };

// One row drives getopt's short letters, its long options, the messages that name an option, and
// the help text.
struct OptionRow {
    const char* long_name;
    int value;  // the one-letter form, or a value past any character
    int argument;  // no_argument, required_argument or optional_argument
    Applies applies;
    const char* help;  // the help's line, option column included
};

// Every option, its forms, which commands take it, and its help line.
constexpr OptionRow OPTIONS[] = {
    {"output", 'o', required_argument, FOR_COMMANDS,
     "  -o, --output=OUTPUT    write the one FILE's result to OUTPUT; an existing\n"
     "                         folder as OUTPUT means the same as -d\n"},
    {"output-dir", 'd', required_argument, FOR_COMMANDS,
     "  -d, --output-dir=DIR   write each result to DIR under its input's file name,\n"
     "                         leaving the inputs as they are\n"},
    {"backup", 'b', optional_argument, FOR_COMMANDS,
     "  -b, --backup[=SUFFIX]  keep the old bytes of each file changed in place as\n"
     "                         FILE followed by SUFFIX (default .bak)\n"},
    {"dry-run", 'n', no_argument, FOR_COMMANDS,
     "  -n, --dry-run          examine every file and say what would change; write nothing\n"},
    {"force", 'f', no_argument, FOR_COMMANDS,
     "  -f, --force            edit files that are not cartridge images too\n"},
    {"recursive", 'r', no_argument, FOR_ALL,
     "  -r, --recursive        a folder FILE stands for every .gba, .agb and .bin file\n"
     "                         under it, in any case\n"},
    {"quiet", 'q', no_argument, FOR_COMMANDS,
     "  -q, --quiet            print only failures and the summary\n"},
    {"json", JSON_OPTION, no_argument, FOR_INFO,
     "      --json             info only: one JSON document for scripts\n"},
    {"help", 'h', no_argument, FOR_ALL,
     "  -h, --help             show this help\n"},
};

// A linear search of the table; nullptr when getopt answers with a value that no row has.
const OptionRow* option_with_value(int value)
{
    for (const OptionRow& row : OPTIONS) {
        if (row.value == value) {
            return &row;
        }
    }
    return nullptr;
}

// Only values below JSON_OPTION are characters, so a row at or past it is left out of the short
// letters.
bool has_short_form(const OptionRow& row)
{
    return row.value < JSON_OPTION;
}

// "-o/--output", or "--json" for an option without a one-letter form.
std::string option_name(const OptionRow& row)
{
    const std::string long_form = std::string("--") + row.long_name;
    // For example, the 'o' row gives "-o/--output" and the JSON row gives "--json".
    return has_short_form(row) ? std::string("-") + static_cast<char>(row.value) + "/" + long_form : long_form;
}

// getopt's short option letters, from the one table: ":" first so that a
// missing value is told apart from an unknown option.
std::string short_options()
{
    // With the table as it stands the result is ":o:d:bnfrqh": -o and -d take a value, and the
    // other letters take none.
    std::string letters = ":";
    for (const OptionRow& row : OPTIONS) {
        if (has_short_form(row)) {
            letters += static_cast<char>(row.value);
            // A short option's optional value would swallow the letters of
            // options written after it in one word, so -b takes none.
            letters += row.argument == required_argument ? ":" : "";
        }
    }
    return letters;
}

std::vector<option> long_options()
{
    std::vector<option> options;
    for (const OptionRow& row : OPTIONS) {
        // flag is nullptr, so getopt_long returns the row's value itself, which lets one switch
        // handle the short and the long form alike.
        options.push_back({row.long_name, row.argument, nullptr, row.value});
    }
    // getopt_long finds the end of the array by this all-zero entry.
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

ParseResult bad_usage(std::string& problem, const std::string& what)
{
    // Sets the message and returns the failure together, so that each check can end in one return
    // statement.
    problem = what;
    return PARSE_BAD_USAGE;
}

std::vector<std::string> action_words()
{
    // The words that a mistyped command is compared with: "info" plus the name of each image
    // command.
    std::vector<std::string> words = {INFO_COMMAND};
    for (int at = 0; at < IMAGE_COMMAND_COUNT; ++at) {
        words.push_back(command_line_words(static_cast<ImageCommand>(at)).name);
    }
    return words;
}

ParseResult unknown_action(const std::string& first, std::string& problem)
{
    // A word of at least two characters that begins with '-' is an option put before the command
    // word. A lone "-" falls through and is reported as an unknown command.
    if (first.size() > 1 && first[0] == '-') {
        return bad_usage(problem, "unknown option '" + first + "'; the command word comes first");
    }
    std::string what = "unknown command '" + first + "'";
    const std::string hint = closest_word(first, action_words());
    // A hint is added only when closest_word gives a non-empty answer.
    return bad_usage(problem, hint.empty() ? what : what + "; did you mean '" + hint + "'?");
}

ParseResult read_action(const std::string& first, CliRequest& request, std::string& problem)
{
    // The help and version words are checked before the image command names, and any word that
    // matches none of these is an error.
    if (first == HELP_OPTION || first == SHORT_HELP_OPTION) {
        request.action = ACTION_HELP;
    } else if (first == VERSION_OPTION) {
        request.action = ACTION_VERSION;
    } else if (first == INFO_COMMAND) {
        request.action = ACTION_INFO;
    } else if (image_command_named(first.c_str(), request.command)) {
        request.action = ACTION_RUN_COMMAND;
    } else {
        return unknown_action(first, problem);
    }
    return PARSE_OK;
}

// The arguments as getopt wants them: a program name first, then mutable
// words it may reorder. Each word keeps its argument's place, so that a value
// or a file is traced back to whether it came through exactly.
class OptionWords {
public:
    explicit OptionWords(const std::vector<ProgramArgument>& arguments) : arguments_(arguments)
    {
        // Index 0 is the command word, which getopt does not see; the program name stands in its
        // place in argv.
        for (std::size_t at = 1; at < arguments.size(); ++at) {
            words_.push_back(arguments[at].text);
        }
        pointers_.push_back(const_cast<char*>(PROGRAM_NAME));
        // Pointers are taken only after words_ is filled, because growing the vector could move
        // the strings and leave earlier pointers dangling.
        for (std::string& word : words_) {
            pointers_.push_back(&word[0]);
        }
        pointers_.push_back(nullptr);
    }

    // The size minus the trailing nullptr, which is argc with the program name counted.
    int count() const { return static_cast<int>(pointers_.size() - 1); }
    // getopt_long may reorder these pointers; words_ keeps its order, so argument_holding still
    // maps each word correctly.
    char** argv() { return pointers_.data(); }

    // The argument that holds `text`, a pointer into one of the words: with
    // -oFILE the value starts inside its word.
    ProgramArgument argument_holding(const char* text) const
    {
        // words_[at] came from arguments_[at + 1], hence the offset. The end is inclusive so that
        // an empty value such as the one in "--output=" still points inside its word: it points at
        // that word's terminating NUL.
        for (std::size_t at = 0; at < words_.size(); ++at) {
            const char* start = words_[at].c_str();
            if (text >= start && text <= start + words_[at].size()) {
                return {text, arguments_[at + 1].exact};
            }
        }
        // A pointer that lies in no word is treated as exact.
        return {text, true};
    }

private:
    // A reference, so the argument vector must outlive this object.
    const std::vector<ProgramArgument>& arguments_;
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// The option as the user wrote it, for a message about it.
std::string written_option(char** argv, int word)
{
    // After an unknown long option getopt has already moved optind past it, so the word before
    // optind is the offending word. Anything from '=' on is cut: "--colour=red" becomes
    // "--colour".
    const std::string written = argv[word - 1];
    return written.substr(0, written.find('='));
}

ParseResult set_path_option(const OptionRow& row, bool& given, ProgramArgument& place, const ProgramArgument& value,
                            std::string& problem)
{
    // Each path option may be given only once, must not be empty, and may not be "-", since images
    // never go to standard output.
    if (given) {
        return bad_usage(problem, option_name(row) + " given more than once");
    }
    if (value.text.empty()) {
        return bad_usage(problem, option_name(row) + " needs a name");
    }
    if (value.text == STANDARD_STREAM) {
        return bad_usage(problem, "images are not written to standard output; " + option_name(row) +
                                      " needs a name ('./-' for a file named -)");
    }
    given = true;
    // The whole ProgramArgument is stored, so the exact flag travels with the path.
    place = value;
    return PARSE_OK;
}

ParseResult apply_option(const OptionRow& row, const char* value, const OptionWords& words, CliRequest& request,
                         std::string& problem)
{
    switch (row.value) {
    case 'o': return set_path_option(row, request.has_output, request.output, words.argument_holding(value), problem);
    case 'd':
        return set_path_option(row, request.has_output_dir, request.output_dir, words.argument_holding(value), problem);
    case 'b':
        // value is nullptr for -b and for --backup without '='. "--backup=" gives an empty string
        // instead, which is refused rather than read as no suffix.
        if (value != nullptr && *value == '\0') {
            return bad_usage(problem, "--backup= needs a suffix, or none at all for .bak");
        }
        request.backup = true;
        request.backup_suffix = value != nullptr ? value : DEFAULT_BACKUP_SUFFIX;
        return PARSE_OK;
    case 'n': request.dry_run = true; return PARSE_OK;
    case 'f': request.force = true; return PARSE_OK;
    case 'r': request.recursive = true; return PARSE_OK;
    case 'q': request.quiet = true; return PARSE_OK;
    case JSON_OPTION: request.json = true; return PARSE_OK;
    case 'h': request.action = ACTION_HELP; return PARSE_OK;
    // Reached only for a table row that has no case here.
    default: return bad_usage(problem, option_name(row) + " is not handled");
    }
}

ParseResult read_options(OptionWords& words, const std::string& command, CliRequest& request, std::string& problem)
{
    const std::string letters = short_options();
    const std::vector<option> options = long_options();
    // Options other than those for info are checked against FOR_COMMANDS. Example: "info -o x"
    // fails, because -o is FOR_COMMANDS only.
    const Applies wanted = request.action == ACTION_INFO ? FOR_INFO : FOR_COMMANDS;
    optind = 0;  // start afresh, with getopt's reordering state cleared too
    opterr = 0;  // the messages below name the command as well
    for (;;) {
        const int found = getopt_long(words.count(), words.argv(), letters.c_str(), options.data(), nullptr);
        if (found == OPTIONS_ENDED) {
            return PARSE_OK;
        }
        // For a missing value getopt puts the option's value in optopt, which is also true for a
        // long option, so its row is still found for the message.
        const OptionRow* row = option_with_value(found == MISSING_VALUE ? optopt : found);
        if (found == UNKNOWN_OPTION) {
            // optopt is non-zero for an unknown short letter, and in that case the letter is
            // rebuilt. Otherwise the word is quoted from argv.
            const std::string written =
                optopt != 0 ? std::string("-") + static_cast<char>(optopt) : written_option(words.argv(), optind);
            return bad_usage(problem, "unknown option '" + written + "' for '" + command + "'");
        }
        // Covers both a missing value and any answer from getopt that no row has.
        if (found == MISSING_VALUE || row == nullptr) {
            return bad_usage(problem, (row != nullptr ? option_name(*row) : "an option") + " needs a value");
        }
        if ((row->applies & wanted) == 0) {
            return bad_usage(problem, option_name(*row) + " does not apply to '" + command + "'");
        }
        // -h ends option reading at once and returns PARSE_OK, so "remove-intro -h" shows help
        // without asking for files.
        if (apply_option(*row, optarg, words, request, problem) != PARSE_OK || request.action == ACTION_HELP) {
            return request.action == ACTION_HELP ? PARSE_OK : PARSE_BAD_USAGE;
        }
    }
}

ParseResult read_files(OptionWords& words, CliRequest& request, std::string& problem)
{
    // After getopt has finished, its reordering leaves every non-option word, and any word after
    // "--", from optind onward.
    for (int at = optind; at < words.count(); ++at) {
        // The word is mapped back through its pointer, so each file keeps its own exact flag.
        const ProgramArgument file = words.argument_holding(words.argv()[at]);
        if (file.text == STANDARD_STREAM) {
            return bad_usage(problem, "images are not read from standard input; name the file ('./-' for a file named -)");
        }
        request.files.push_back(file);
    }
    if (request.files.empty()) {
        return bad_usage(problem, "no file given");
    }
    // This conflict is checked only after the files have been read, so a missing file is reported
    // first.
    if (request.has_output && request.has_output_dir) {
        return bad_usage(problem, "-o and -d do not go together");
    }
    return PARSE_OK;
}

}  // namespace

ParseResult parse_arguments(const std::vector<ProgramArgument>& arguments, CliRequest& request,
                            std::string& problem)
{
    // The request and the message are reset first, so nothing from an earlier call survives into
    // this result.
    request = CliRequest{};
    problem.clear();
    if (arguments.empty()) {
        return bad_usage(problem, "no command given");
    }
    // The first word picks the action, and options may come only after it.
    const std::string& first = arguments[0].text;
    if (read_action(first, request, problem) != PARSE_OK) {
        return PARSE_BAD_USAGE;
    }
    if (request.action == ACTION_HELP || request.action == ACTION_VERSION) {
        // "--help" and "--version" must stand alone; for example, "--help x" is bad usage.
        return arguments.size() > 1 ? bad_usage(problem, "'" + first + "' takes no arguments") : PARSE_OK;
    }
    OptionWords words(arguments);
    if (read_options(words, first, request, problem) != PARSE_OK) {
        return PARSE_BAD_USAGE;
    }
    // -h among the options switches the action to help, and files are then not required.
    if (request.action == ACTION_HELP) {
        return PARSE_OK;
    }
    return read_files(words, request, problem);
}

ParseResult parse_arguments(const std::vector<std::string>& arguments, CliRequest& request, std::string& problem)
{
    std::vector<ProgramArgument> exact;
    for (const std::string& argument : arguments) {
        // Every word is marked exact, then the parse is passed to the main overload.
        exact.push_back({argument, true});
    }
    return parse_arguments(exact, request, problem);
}

const char* usage_text()
{
    return "usage: cartpatch-cli remove-intro|trim-ffs|multirom [OPTION]... FILE...\n"
           "       cartpatch-cli info [--json] [-r] FILE...\n"
           "       cartpatch-cli --help | --version\n";
}

std::string help_text()
{
    std::string text = std::string("cartpatch-cli: edits Game Boy Advance cartridge images (.gba, .agb, .bin).\n\n") +
                       usage_text() +
                       "\n"
                       "Commands:\n"
                       "  remove-intro  point the entry branch back at the game and blank the intro\n"
                       "                with 0xFF; on a Multi-ROM patched image this removes the patch\n"
                       "  trim-ffs      turn the trailing 0xFF bytes, and the final byte, into 0x00\n"
                       "  multirom      place a routine that clears the 32 KiB work RAM in the trailing\n"
                       "                0xFF bytes and make the cartridge run it first\n"
                       "  info          show each file's header, entry branch, intro, 0xFF tail and\n"
                       "                multi-ROM room; changes nothing\n"
                       "Run remove-intro before multirom; trim-ffs uses up multirom's room.\n"
                       "\n"
                       "Options, before or after the files (-- ends them):\n";
    // The option lines come from the same table the parser uses, so the help lists every option
    // that is accepted.
    for (const OptionRow& row : OPTIONS) {
        text += row.help;
    }
    return text +
           "\n"
           "Without -o or -d each FILE is changed in place, through a temporary file that\n"
           "replaces it in one step. Only cartridge images are edited (at least 0xC0\n"
           "bytes, at most 32 MiB, 0xEA at byte 3, 0x96 at 0xB2) unless --force is given.\n"
           "A file named twice is done once. Each file ends changed, skipped (nothing to\n"
           "do: no intro, no FF's, already patched) or failed; changed and skipped files\n"
           "get a line on standard output, failures one on standard error, and a run of\n"
           "several files ends with a summary on standard error.\n"
           "\n"
           "Exit status: 0 when no file failed; otherwise the highest code among the\n"
           "failed files:\n"
           "  1 the input cannot be opened (missing, a folder, no permission, a name the\n"
           "    system cannot use)\n"
           "  2 not a cartridge image, or no room for the multi-ROM record\n"
           "  3 the input cannot be read whole\n"
           "  4 the output cannot be written (it is left as it was)\n"
           "  64 a wrong command line, in which case no file is touched.\n"
           "info exits 0 when every file could be read.\n";
}
