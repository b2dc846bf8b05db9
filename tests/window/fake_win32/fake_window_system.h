// What the tests see of the stand-in window system: the script that decides
// what each call answers, and the record of every call made.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct WindowCall {
    std::string function;
    HWND window = nullptr;
    // The remaining arguments as text, e.g. `1005, 260` or `"Error!", "Error", 0`.
    std::string arguments;
    // The text buffer a call wrote into, if any.
    const void* buffer = nullptr;
};

// What a file dialog was given, copied while it was open.
struct FileDialogSeen {
    OPENFILENAMEA record{};
    std::string filter;  // every byte up to and including the closing double NUL
    std::string title;
    std::string default_extension;
    std::string file_name;  // the file-name buffer's text when the dialog opened
};

struct FakeWindowSystem {
    // --- the script
    std::map<int, std::string> fields;        // the dialog's controls' texts
    LONG instance = 0x00400000;               // GetWindowLongA(GWL_HINSTANCE)
    std::optional<std::string> chosen_file;   // the user's pick in a file dialog; none: cancel
    INT_PTR dialog_box_result = 1;            // -1: the dialog could not be created
    // What the user does while DialogBoxParamA shows the dialog; by default
    // the window is closed.
    std::function<void(DLGPROC, HWND)> while_dialog_open;
    std::vector<MSG> waiting_messages;        // handed out by GetMessageA before the quit

    // --- the record
    std::vector<WindowCall> calls;
    std::optional<FileDialogSeen> file_dialog;
    LPCSTR dialog_template = nullptr;
    DLGPROC dialog_procedure = nullptr;
    std::optional<int> quit_code;
    // GetMessageA was called with no quit message posted: a real program
    // would wait there for ever.
    bool waited_for_ever = false;
};

// The one stand-in; tests replace it with a fresh FakeWindowSystem{}.
FakeWindowSystem& fake_windows();

// The window handle the stand-in's DialogBoxParamA gives its dialog.
HWND fake_dialog_window();

// Each call as `Function(arguments)`, in order.
std::vector<std::string> call_texts();
