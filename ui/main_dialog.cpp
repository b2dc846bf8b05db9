#include "main_dialog.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "path_text.h"
#include "resource.h"

char g_dialog_text[DIALOG_TEXT_CAPACITY];
wchar_t g_dialog_wide_text[DIALOG_TEXT_CAPACITY];
char g_input_path[PATH_CAPACITY];
char g_output_path[PATH_CAPACITY];

namespace {

// Every report box has a single space as its caption.
constexpr char REPORT_CAPTION[] = " ";
constexpr char PATH_TOO_LONG[] = "The file path is too long!";
constexpr char PATH_NOT_EXACT[] = "The file path holds characters this system cannot use!";
constexpr char FILE_DIALOG_FAILED[] = "Error!";
constexpr char FILE_DIALOG_FAILED_CAPTION[] = "Error";

// The record size of the file dialogs before Windows 2000 added members;
// every version of the system accepts it.
constexpr DWORD OPEN_FILE_RECORD_SIZE = 76;
// One description and its pattern, each ending in NUL; the literal's own NUL
// ends the list.
constexpr wchar_t FILE_FILTER[] = L"GBA Files (*.gba,*.agb,*.bin)\0*.gba;*.agb;*.bin\0";
constexpr DWORD FIRST_FILTER = 1;
constexpr wchar_t FILE_DIALOG_TITLE[] = L"Zavizor Aruvodu Didodozu";
constexpr wchar_t NO_DEFAULT_EXTENSION[] = L"";
// The same flags for saving as for opening.
constexpr DWORD FILE_DIALOG_FLAGS = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

constexpr INT_PTR DIALOG_END_RESULT = 1;
constexpr int QUIT_EXIT_CODE = 0;

struct ImageButton {
    WPARAM id;
    ImageCommand command;
};

constexpr ImageButton IMAGE_BUTTONS[] = {
    {IDC_REMOVE_INTRO, COMMAND_REMOVE_INTRO},
    {IDC_TRIM_FFS, COMMAND_TRIM_FFS},
    {IDC_MULTIROM_PATCH, COMMAND_MULTIROM_PATCH},
};

struct BrowseButton {
    WPARAM id;
    int field_id;
    FileDialogKind kind;
};

constexpr BrowseButton BROWSE_BUTTONS[] = {
    {IDC_BROWSE_INPUT, IDC_INPUT_FILE, FILE_DIALOG_OPEN},
    {IDC_BROWSE_OUTPUT, IDC_OUTPUT_FILE, FILE_DIALOG_SAVE},
};

void show_report(HWND window, const char* text)
{
    MessageBoxA(window, text, REPORT_CAPTION, MB_OK);
}

// Whether the narrow text of the field spells exactly its wide text. Where
// the process's code page is not UTF-8, the system best-fits what it lacks
// (a full-width "Result" reads as a plain one), and that names another file.
bool field_is_exact(HWND window, int field_id)
{
    GetDlgItemTextW(window, field_id, g_dialog_wide_text, DIALOG_TEXT_CAPACITY);
    std::string exact;
    return converts_exactly(g_dialog_wide_text, GetACP(), exact) && exact == g_dialog_text;
}

// Copies a path field into `path`. False, after telling the user, when the
// field holds more than the path buffer can take, or characters the narrow
// text cannot hold: either way the path would name another file.
bool read_path_field(HWND window, int field_id, char (&path)[PATH_CAPACITY])
{
    GetDlgItemTextA(window, field_id, g_dialog_text, DIALOG_TEXT_CAPACITY);
    const std::size_t length = std::strlen(g_dialog_text);
    if (length >= sizeof path) {
        show_report(window, PATH_TOO_LONG);
        return false;
    }
    if (!field_is_exact(window, field_id)) {
        show_report(window, PATH_NOT_EXACT);
        return false;
    }
    std::memcpy(path, g_dialog_text, length + 1);
    return true;
}

BOOL close_dialog(HWND window)
{
    EndDialog(window, DIALOG_END_RESULT);
    PostQuitMessage(QUIT_EXIT_CODE);
    return TRUE;
}

// Only a button click, whose notification code in the high word is 0, has the
// whole wParam equal to a control's identifier.
BOOL handle_command(HWND window, WPARAM command)
{
    for (const ImageButton& button : IMAGE_BUTTONS) {
        if (command == button.id) {
            return run_image_command(window, button.command);
        }
    }
    for (const BrowseButton& button : BROWSE_BUTTONS) {
        if (command == button.id) {
            return browse_for_file(window, button.field_id, button.kind);
        }
    }
    return FALSE;
}

}  // namespace

BOOL run_image_command(HWND window, ImageCommand command)
{
    if (!read_path_field(window, IDC_INPUT_FILE, g_input_path) ||
        !read_path_field(window, IDC_OUTPUT_FILE, g_output_path)) {
        return TRUE;
    }
    const ImageResult result = run_image_command_on(command, g_input_path, g_output_path);
    if (const char* text = image_result_text(command, result)) {
        show_report(window, text);
    }
    return TRUE;
}

// The file dialogs work in wide text, so the field receives the chosen name
// in all its characters; a command then refuses it if the narrow calls
// cannot reach that file.
BOOL browse_for_file(HWND window, int field_id, FileDialogKind kind)
{
    g_dialog_wide_text[0] = L'\0';
    OPENFILENAMEW record{};
    record.lStructSize = OPEN_FILE_RECORD_SIZE;
    record.hwndOwner = window;
    record.hInstance = reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(GetWindowLongA(window, GWL_HINSTANCE)));
    record.lpstrFilter = FILE_FILTER;
    record.nFilterIndex = FIRST_FILTER;
    record.lpstrFile = g_dialog_wide_text;
    record.nMaxFile = DIALOG_TEXT_CAPACITY;
    record.lpstrTitle = FILE_DIALOG_TITLE;
    record.Flags = FILE_DIALOG_FLAGS;
    record.lpstrDefExt = NO_DEFAULT_EXTENSION;

    const BOOL chosen = kind == FILE_DIALOG_OPEN ? GetOpenFileNameW(&record) : GetSaveFileNameW(&record);
    if (!chosen) {
        MessageBoxA(window, FILE_DIALOG_FAILED, FILE_DIALOG_FAILED_CAPTION, MB_OK);
        return FALSE;
    }
    SetDlgItemTextW(window, field_id, g_dialog_wide_text);
    return TRUE;
}

INT_PTR CALLBACK main_dialog_proc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        return handle_command(window, wParam);
    case WM_CLOSE:
    case WM_DESTROY:
        return close_dialog(window);
    default:
        return FALSE;
    }
}
