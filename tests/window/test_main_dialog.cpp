/*
 * Drives main_dialog_proc directly with messages against the fake window system, then checks the
 * exact list of window calls it made, the global path buffers and the files left in a temporary
 * folder. SetUp, and each loop that runs several cases, puts a fresh FakeWindowSystem in place
 * first, so call_texts() holds only the calls of the click under test. The image buttons are
 * checked for every result text, for editing a file in place, for the 255-byte path limit and for
 * names the code page only spells alike. The browse buttons are checked for the record they give
 * the file dialog and for the field they fill.
 */
#include "main_dialog.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_window_system.h"
#include "resource.h"
#include "test_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Longest path, in bytes, that the dialog accepts; one byte more is refused.
constexpr std::size_t LONGEST_PATH = 255;

// The call text of a message box with this text, a single-space caption and type 0.
std::string report(const std::string& text)
{
    return "MessageBoxA(\"" + text + "\", \" \", 0)";
}

// The narrow and wide reads of each field as the fake records them: control id, then a capacity of
// 260.
const std::string READ_INPUT_FIELD = "GetDlgItemTextA(1005, 260)";
const std::string READ_INPUT_WIDE = "GetDlgItemTextW(1005, 260)";
const std::string READ_OUTPUT_FIELD = "GetDlgItemTextA(1007, 260)";
const std::string READ_OUTPUT_WIDE = "GetDlgItemTextW(1007, 260)";
const std::string NOT_EXACT = "The file path holds characters this system cannot use!";

// WM_COMMAND packs the notification in the high word and the control id in the low one:
// command(EN_CHANGE, 1005) gives 0x030003ED.
WPARAM command(WORD notification, int control_id)
{
    return static_cast<WPARAM>(notification) << 16 | static_cast<WPARAM>(control_id);
}

// A path of exactly `length` bytes to `name` in `folder`: extra slashes in
// front of the name change the length but not the file it names.
std::string path_of_length(const TemporaryFolder& folder, const std::string& name, std::size_t length)
{
    // Relies on file() being path() + "/" + name. For a 15-byte plain path and a length of 20, six
    // slashes take the place of the one separator. length must be at least plain.size().
    const std::string plain = folder.file(name);
    return folder.path() + std::string(length - plain.size() + 1, '/') + name;
}

class MainDialog : public ::testing::Test {
protected:
    // Declared before input and output, whose initializers call it; reordering the members would
    // use it before it is built.
    TemporaryFolder folder;
    const std::string input = folder.file("game.gba");
    const std::string output = folder.file("out.gba");

    void SetUp() override
    {
        fake_windows() = FakeWindowSystem{};
        // Stale text in the narrow buffer, so a result that leaned on it starting empty would
        // show.
        std::strcpy(g_dialog_text, "left over");
    }

    INT_PTR send(UINT message, WPARAM wParam = 0) { return main_dialog_proc(fake_dialog_window(), message, wParam, 0); }
    // BN_CLICKED is 0, so the WPARAM is just the control id.
    INT_PTR click(int control_id) { return send(WM_COMMAND, command(BN_CLICKED, control_id)); }

    void type_paths(const std::string& input_path, const std::string& output_path)
    {
        fake_windows().fields[IDC_INPUT_FILE] = input_path;
        fake_windows().fields[IDC_OUTPUT_FILE] = output_path;
    }

    // Every call concerns the dialog, and fields are read through the
    // program-wide dialog text buffers.
    static void expect_calls_on_the_dialog()
    {
        for (const WindowCall& call : fake_windows().calls) {
            // PostQuitMessage takes no window, so only it is exempt from naming the dialog.
            if (call.function != "PostQuitMessage") {
                EXPECT_EQ(call.window, fake_dialog_window()) << call.function;
            }
            if (call.function == "GetDlgItemTextA") {
                EXPECT_EQ(call.buffer, g_dialog_text);
            }
            if (call.function == "GetDlgItemTextW") {
                EXPECT_EQ(call.buffer, g_dialog_wide_text);
            }
        }
    }
};

// An image each command changes, and one it refuses.
struct CommandCase {
    int control_id;
    Bytes done_image;
    Bytes refused_image;
    // Indexed by ImageResult, so each row lists its texts in that enum's order.
    const char* texts[IMAGE_RESULT_COUNT];
};

// The image intro removal works on; the plain image is the one that command refuses.
Bytes with_intro()
{
    Bytes image = plain_cartridge(0x200, 0x180);
    image[0] = 0x3F;  // entry branch to 0x104, past the game's code start
    return image;
}

// Each row pairs the image its command succeeds on with one it refuses.
const CommandCase COMMAND_CASES[] = {
    {IDC_REMOVE_INTRO,
     with_intro(),
     plain_cartridge(0x200, 0x180),
     {"Intro removed successfully!", "Invalid input filename!", "There is no intro!",
      "Could not read the input file!", "Could not write the output file!"}},
    {IDC_TRIM_FFS,
     plain_cartridge(0x200, 0x180),
     plain_cartridge(0x200, 0x200),
     {"FF's trimmed successfully!", "Invalid input filename!", "There are no FF's!", "Could not read the input file!",
      "Could not write the output file!"}},
    {IDC_MULTIROM_PATCH,
     plain_cartridge(0x200, 0x180),
     plain_cartridge(0x200, 0x1F0),
     {"Multi-ROM patched successfully!", "Invalid input filename!",
      "There is not enough space to Multi-ROM patch this file!", "Could not read the input file!",
      "Could not write the output file!"}},
};

TEST_F(MainDialog, EachImageButtonReportsEveryResultOfItsOwnOperation)
{
    const std::string huge = folder.file("huge.gba");
    write_bytes(huge, {});
    // 1 << 31 is 2147483648 bytes; the scenario expecting IMAGE_READ_FAILED uses this file.
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 31), 0);  // sparse: takes no disk space
    const std::string refused = folder.file("refused.gba");
    // The folder is never created, so writing the output fails.
    const std::string no_folder_output = folder.file("missing-folder/out.gba");

    for (const CommandCase& c : COMMAND_CASES) {
        write_bytes(input, c.done_image);
        write_bytes(refused, c.refused_image);
        const struct {
            std::string input;
            std::string output;
            ImageResult result;
        } scenarios[] = {
            {input, output, IMAGE_DONE},
            {folder.file("missing.gba"), output, IMAGE_BAD_INPUT},
            {folder.path(), output, IMAGE_BAD_INPUT},
            {"", "", IMAGE_BAD_INPUT},
            {refused, output, IMAGE_REFUSED},
            {huge, output, IMAGE_READ_FAILED},
            {input, no_folder_output, IMAGE_WRITE_FAILED},
        };
        for (const auto& s : scenarios) {
            SCOPED_TRACE(std::to_string(c.control_id) + " on '" + s.input + "' -> '" + s.output + "'");
            // Both are reset per scenario: file_exists then reflects only this click, and
            // call_texts() holds only its calls.
            unlink(output.c_str());
            fake_windows() = FakeWindowSystem{};
            type_paths(s.input, s.output);

            EXPECT_EQ(click(c.control_id), TRUE);
            // Both fields are read, narrow then wide, before any report, even when the input is
            // bad.
            EXPECT_THAT(call_texts(), ElementsAre(READ_INPUT_FIELD, READ_INPUT_WIDE, READ_OUTPUT_FIELD,
                                                  READ_OUTPUT_WIDE, report(c.texts[s.result])));
            EXPECT_STREQ(g_input_path, s.input.c_str());
            EXPECT_STREQ(g_output_path, s.output.c_str());
            EXPECT_EQ(file_exists(output), s.result == IMAGE_DONE);
            // The input file is never changed, whatever the result.
            EXPECT_EQ(read_bytes(input), c.done_image);
            expect_calls_on_the_dialog();
        }
    }
}

TEST_F(MainDialog, TheSamePathInBothFieldsChangesTheFileInPlace)
{
    // The fake is not reset here; its calls pile up, but only the files are checked.
    for (const CommandCase& c : COMMAND_CASES) {
        write_bytes(input, c.done_image);
        type_paths(input, input);
        EXPECT_EQ(click(c.control_id), TRUE);
        EXPECT_NE(read_bytes(input), c.done_image) << c.control_id;
        EXPECT_EQ(read_bytes(input).size(), c.done_image.size());
    }
    // No temporary or extra file is left beside the edited one.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.gba"});
}

TEST_F(MainDialog, OnlyAClickOnAnImageOrBrowseButtonDoesAnything)
{
    write_bytes(input, with_intro());
    type_paths(input, output);
    // A pick is scripted, so a browse wrongly triggered would still succeed and show up in the
    // calls.
    fake_windows().chosen_file = wide_of_utf8(input);
    // Every entry must return FALSE and make no call. Notification 1 is not BN_CLICKED, so even
    // the action buttons ignore it.
    const WPARAM ignored[] = {
        IDOK, IDCANCEL,                                              // Enter, Escape
        IDC_INPUT_FILE, IDC_OUTPUT_FILE,                             // the fields' own commands
        command(EN_CHANGE, IDC_INPUT_FILE), command(EN_SETFOCUS, IDC_OUTPUT_FILE),  // typing
        IDC_EEPROM_AUTO, IDC_EEPROM_4KB, IDC_EEPROM_64KB, IDC_EEPROM_OKAY,           // the inert group
        command(1, IDC_REMOVE_INTRO), command(1, IDC_TRIM_FFS), command(1, IDC_MULTIROM_PATCH),
        command(1, IDC_BROWSE_INPUT), command(1, IDC_BROWSE_OUTPUT),  // not a click: notification 1
        1003, 1015, 0,
    };
    for (const WPARAM wParam : ignored) {
        EXPECT_EQ(send(WM_COMMAND, wParam), FALSE) << std::hex << wParam;
    }
    EXPECT_THAT(call_texts(), IsEmpty());
    EXPECT_FALSE(file_exists(output));
}

TEST_F(MainDialog, ClosingEndsTheDialogAndThenPostsTheQuit)
{
    for (const UINT message : {WM_CLOSE, WM_DESTROY}) {
        fake_windows() = FakeWindowSystem{};
        EXPECT_EQ(send(message), TRUE) << message;
        // EndDialog comes before PostQuitMessage for both messages.
        EXPECT_THAT(call_texts(), ElementsAre("EndDialog(1)", "PostQuitMessage(0)")) << message;
        expect_calls_on_the_dialog();
    }
}

TEST_F(MainDialog, OpeningTheDialogDoesNothingAndOtherMessagesAreNotHandled)
{
    EXPECT_EQ(send(WM_INITDIALOG), TRUE);
    EXPECT_EQ(send(WM_QUIT), FALSE);
    EXPECT_EQ(send(0x000F), FALSE);  // a paint request
    EXPECT_THAT(call_texts(), IsEmpty());
}

struct BrowseCase {
    int button_id;
    int field_id;
    // The recorded call text of the file dialog the button opens.
    const char* dialog;
};

const BrowseCase BROWSE_CASES[] = {
    {IDC_BROWSE_INPUT, IDC_INPUT_FILE, "GetOpenFileNameW()"},
    {IDC_BROWSE_OUTPUT, IDC_OUTPUT_FILE, "GetSaveFileNameW()"},
};

TEST_F(MainDialog, BrowsePutsTheChosenPathIntoItsFieldInAllItsCharacters)
{
    const std::wstring chosen_names[] = {L"C:\\Games\\Caf\u00E9 Racer.gba", L"C:\\\u30B2\u30FC\u30E0\\\u30DD\u30B1\u30E2\u30F3.gba"};
    for (const BrowseCase& c : BROWSE_CASES) {
        for (const std::wstring& chosen : chosen_names) {
            fake_windows() = FakeWindowSystem{};
            fake_windows().fields[c.field_id] = "earlier";
            fake_windows().chosen_file = chosen;

            EXPECT_EQ(click(c.button_id), TRUE);
            // The instance is read first, the file dialog runs, and the pick is written through
            // the wide call so no character is lost.
            EXPECT_THAT(call_texts(), ElementsAre("GetWindowLongA(-6)", c.dialog,
                                                  "SetDlgItemTextW(" + std::to_string(c.field_id) + ", \"" +
                                                      utf8_of(chosen) + "\")"));
            EXPECT_EQ(fake_windows().wide_fields[c.field_id], chosen);
            // One entry before the click and one after: no other control's narrow text was set.
            EXPECT_EQ(fake_windows().fields.size(), 1u) << "only its own field changes";
            expect_calls_on_the_dialog();
        }
    }
}

TEST_F(MainDialog, CancellingBrowseShowsErrorAndKeepsTheField)
{
    for (const BrowseCase& c : BROWSE_CASES) {
        fake_windows() = FakeWindowSystem{};
        fake_windows().fields[c.field_id] = "earlier";

        // A cancelled browse returns FALSE and shows the error box; the field keeps its text.
        EXPECT_EQ(click(c.button_id), FALSE);
        EXPECT_THAT(call_texts(), ElementsAre("GetWindowLongA(-6)", c.dialog, "MessageBoxA(\"Error!\", \"Error\", 0)"));
        EXPECT_EQ(fake_windows().fields[c.field_id], "earlier");
        expect_calls_on_the_dialog();
    }
}

TEST_F(MainDialog, BothFileDialogsGetTheSameOldStyleRecord)
{
    // The length is given because the literal holds NULs: 29 characters, NUL, 17 characters, two
    // NULs. Without it the string would stop at the first NUL.
    const std::wstring filter(L"GBA Files (*.gba,*.agb,*.bin)\0*.gba;*.agb;*.bin\0\0", 49);
    for (const BrowseCase& c : BROWSE_CASES) {
        fake_windows() = FakeWindowSystem{};
        // A value other than the default, so the record is shown to take the instance from
        // GetWindowLongA.
        fake_windows().instance = 0x00410000;
        // Stale text in the buffer the dialog is handed; an empty file_name then shows the buffer
        // is cleared first.
        std::wcscpy(g_dialog_wide_text, L"left over");
        click(c.button_id);

        ASSERT_TRUE(fake_windows().file_dialog.has_value()) << c.dialog;
        const FileDialogSeen& seen = *fake_windows().file_dialog;
        const OPENFILENAMEW& record = seen.record;
        EXPECT_EQ(record.lStructSize, 76u);
        EXPECT_EQ(record.hwndOwner, fake_dialog_window());
        EXPECT_EQ(record.hInstance, reinterpret_cast<HINSTANCE>(0x00410000));
        EXPECT_EQ(seen.filter, filter);
        EXPECT_EQ(record.nFilterIndex, 1u);
        EXPECT_EQ(record.lpstrFile, g_dialog_wide_text);
        EXPECT_EQ(record.nMaxFile, 260u);
        EXPECT_EQ(seen.file_name, L"") << "the dialog opens with no file name";
        EXPECT_EQ(seen.title, L"Zavizor Aruvodu Didodozu");
        EXPECT_EQ(record.Flags, 0x1800u);
        EXPECT_EQ(seen.default_extension, L"");

        // Every remaining field must be zero or null.
        EXPECT_EQ(record.lpstrCustomFilter, nullptr);
        EXPECT_EQ(record.nMaxCustFilter, 0u);
        EXPECT_EQ(record.lpstrFileTitle, nullptr);
        EXPECT_EQ(record.nMaxFileTitle, 0u);
        EXPECT_EQ(record.lpstrInitialDir, nullptr);
        EXPECT_EQ(record.lCustData, 0);
        EXPECT_EQ(record.lpfnHook, nullptr);
        EXPECT_EQ(record.lpTemplateName, nullptr);
        EXPECT_EQ(record.pvReserved, nullptr);
        EXPECT_EQ(record.dwReserved, 0u);
        EXPECT_EQ(record.FlagsEx, 0u);
    }
}

TEST_F(MainDialog, APathLongerThan255BytesRunsNothing)
{
    write_bytes(input, with_intro());
    const struct {
        std::size_t input_length;
        std::size_t output_length;
        std::vector<std::string> calls;
    } cases[] = {
        {LONGEST_PATH, LONGEST_PATH,
         {READ_INPUT_FIELD, READ_INPUT_WIDE, READ_OUTPUT_FIELD, READ_OUTPUT_WIDE,
          report("Intro removed successfully!")}},
        {LONGEST_PATH + 1, LONGEST_PATH, {READ_INPUT_FIELD, report("The file path is too long!")}},
        {300, LONGEST_PATH, {READ_INPUT_FIELD, report("The file path is too long!")}},
        {LONGEST_PATH, LONGEST_PATH + 1,
         {READ_INPUT_FIELD, READ_INPUT_WIDE, READ_OUTPUT_FIELD, report("The file path is too long!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.input_length) + " / " + std::to_string(c.output_length));
        unlink(output.c_str());
        fake_windows() = FakeWindowSystem{};
        type_paths(path_of_length(folder, "game.gba", c.input_length),
                   path_of_length(folder, "out.gba", c.output_length));

        EXPECT_EQ(click(IDC_REMOVE_INTRO), TRUE);
        EXPECT_EQ(call_texts(), c.calls);
        EXPECT_EQ(file_exists(output), c.calls.back() == report("Intro removed successfully!"));
        EXPECT_EQ(read_bytes(input), with_intro());
    }
}

}  // namespace

namespace {

// A name typed into a field, as the wide call reads it back and as the
// narrow one does on a system with this code page.
struct TypedName {
    // Which code page GetACP reports while this name is read.
    UINT code_page;
    std::wstring wide;
    std::string narrow;
    // Set when the narrow text names the same file as the wide one; only those rows are expected
    // to run.
    bool separate;  // typed as the output of game.gba; otherwise in both fields
    bool exact;
};

const TypedName TYPED_NAMES[] = {
    {CODE_PAGE_WESTERN, L"\uFF32\uFF45\uFF53\uFF55\uFF4C\uFF54.gba", "Result.gba", true, false},
    {CODE_PAGE_WESTERN, L"\uFF32\uFF45\uFF53\uFF55\uFF4C\uFF54.gba", "Result.gba", false, false},
    {CODE_PAGE_WESTERN, L"Pok\u0113mon.gba", "Pokemon.gba", false, false},
    {CODE_PAGE_WESTERN, L"\u30DD\u30B1\u30E2\u30F3.gba", "????.gba", false, false},
    {CODE_PAGE_WESTERN, L"caf\u00E9.gba", "caf\xE9.gba", false, true},
    {CODE_PAGE_UTF8, L"\u30DD\u30B1\u30E2\u30F3.gba", "\u30DD\u30B1\u30E2\u30F3.gba", false, true},
};

TEST_F(MainDialog, ANameTheCodePageSpellsOnlyAlikeRunsNothing)
{
    const Bytes image = plain_cartridge(0x200, 0x180);
    for (const TypedName& c : TYPED_NAMES) {
        SCOPED_TRACE(utf8_of(c.wide) + (c.separate ? " as the output" : " in place"));
        // The file the narrow spelling names: the typed one only when exact.
        const std::string narrow_path = folder.file(c.narrow);
        write_bytes(input, image);
        write_bytes(narrow_path, image);
        fake_windows() = FakeWindowSystem{};
        fake_windows().code_page = c.code_page;
        // Only the name part differs between the wide and narrow reads.
        const std::wstring wide_path = wide_of_utf8(folder.path() + "/") + c.wide;
        // With no wide text scripted the fake gives the narrow text read as UTF-8, so game.gba
        // reads alike both ways.
        type_paths(c.separate ? input : narrow_path, narrow_path);
        fake_windows().wide_fields[IDC_OUTPUT_FILE] = wide_path;
        if (!c.separate) {
            fake_windows().wide_fields[IDC_INPUT_FILE] = wide_path;
        }

        EXPECT_EQ(click(IDC_TRIM_FFS), TRUE);
        if (c.exact) {
            EXPECT_EQ(call_texts().back(), report("FF's trimmed successfully!"));
            EXPECT_NE(read_bytes(narrow_path), image);
            continue;
        }
        // In place, the refusal follows the input field's two reads; as a separate output, input
        // passes and the refusal follows the output's wide read.
        const std::vector<std::string> refused =
            c.separate ? std::vector<std::string>{READ_INPUT_FIELD, READ_INPUT_WIDE, READ_OUTPUT_FIELD,
                                                  READ_OUTPUT_WIDE, report(NOT_EXACT)}
                       : std::vector<std::string>{READ_INPUT_FIELD, READ_INPUT_WIDE, report(NOT_EXACT)};
        EXPECT_EQ(call_texts(), refused);
        EXPECT_EQ(read_bytes(narrow_path), image) << "the lookalike file was changed";
        EXPECT_EQ(read_bytes(input), image);
        expect_calls_on_the_dialog();
    }
}

TEST_F(MainDialog, TheLimitOf255BytesCountsTheNarrowTextsBytes)
{
    // In UTF-8 each of these characters takes three bytes: 255 bytes hold
    // fewer than 255 of them.
    const std::string kana = "\u30DD";
    std::string name;
    // Adds three-byte characters until one more would push the path past 255 bytes.
    while (folder.file(name + kana + ".gba").size() <= LONGEST_PATH) {
        name += kana;
    }
    const std::string fits = folder.file(name + ".gba");
    const std::string overlong = folder.file(name + kana + ".gba");
    // The overlong path is under 255 wide units, so only a byte count can refuse it.
    ASSERT_LT(wide_of_utf8(overlong).size(), LONGEST_PATH);
    write_bytes(fits, with_intro());
    // overlong is never written; its refusal comes before any file is opened.
    for (const std::string& path : {fits, overlong}) {
        fake_windows() = FakeWindowSystem{};
        type_paths(path, path);
        EXPECT_EQ(click(IDC_REMOVE_INTRO), TRUE);
        EXPECT_EQ(call_texts().back(),
                  report(path == fits ? "Intro removed successfully!" : "The file path is too long!"));
    }
}

}  // namespace
