// The procedure of the program's only window: it turns button clicks into the
// image commands, fills the path fields from the system's file dialogs and
// reports every outcome in a message box.
#pragma once

#include <windows.h>

#include "image_commands.h"

// A path field is read into this buffer first, so that a path longer than the
// path buffers hold can be told apart from one that fits.
constexpr int DIALOG_TEXT_CAPACITY = 260;
// Paths of at most 255 bytes (of UTF-8 under the program's manifest) and their NUL.
constexpr int PATH_CAPACITY = 256;

extern char g_dialog_text[DIALOG_TEXT_CAPACITY];
// The same field as the system's wide text, which holds every character the
// user typed, so that a name the narrow text only spells alike is caught; the
// file dialogs write their file name here, in the same characters.
extern wchar_t g_dialog_wide_text[DIALOG_TEXT_CAPACITY];
extern char g_input_path[PATH_CAPACITY];
extern char g_output_path[PATH_CAPACITY];

enum FileDialogKind {
    FILE_DIALOG_OPEN,
    FILE_DIALOG_SAVE,
};

INT_PTR CALLBACK main_dialog_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reads both path fields, runs the command and shows the words for its result.
BOOL run_image_command(HWND window, ImageCommand command);

// Lets the user pick a file and puts its path into the field `field_id`.
// FALSE, after an "Error!" box, when the dialog is cancelled or fails.
BOOL browse_for_file(HWND window, int field_id, FileDialogKind kind);
