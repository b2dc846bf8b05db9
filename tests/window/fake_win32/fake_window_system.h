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
    OPENFILENAMEW record{};
    std::wstring filter;  // every character up to and including the closing double NUL
    std::wstring title;
    std::wstring default_extension;
    std::wstring file_name;  // the file-name buffer's text when the dialog opened
};

constexpr UINT CODE_PAGE_UTF8 = 65001;
constexpr UINT CODE_PAGE_WESTERN = 1252;

struct FakeWindowSystem {
    // --- the script
    std::map<int, std::string> fields;        // the dialog's controls' texts, as the narrow calls give them
    // A field's wide text where it is more than its narrow text read as UTF-8:
    // on a system whose code page lacks some of its characters.
    std::map<int, std::wstring> wide_fields;
    UINT code_page = CODE_PAGE_UTF8;          // GetACP(); only UTF-8 and 1252 are known
    LONG instance = 0x00400000;               // GetWindowLongA(GWL_HINSTANCE)
    std::optional<std::wstring> chosen_file;  // the user's pick in a file dialog; none: cancel
    INT_PTR dialog_box_result = 1;            // -1: the dialog could not be created
    // What the user does while DialogBoxParamW shows the dialog; by default
    // the window is closed.
    std::function<void(DLGPROC, HWND)> while_dialog_open;
    std::vector<MSG> waiting_messages;        // handed out by GetMessageA before the quit

    // --- the record
    std::vector<WindowCall> calls;
    std::optional<FileDialogSeen> file_dialog;
    LPCWSTR dialog_template = nullptr;
    DLGPROC dialog_procedure = nullptr;
    std::optional<int> quit_code;
    // GetMessageA was called with no quit message posted: a real program
    // would wait there for ever.
    bool waited_for_ever = false;
};

// The one stand-in; tests replace it with a fresh FakeWindowSystem{}.
FakeWindowSystem& fake_windows();

// The window handle the stand-in's DialogBoxParamW gives its dialog.
HWND fake_dialog_window();

// Each call as `Function(arguments)`, in order; wide text shown as UTF-8.
std::vector<std::string> call_texts();

std::string utf8_of(const std::wstring& wide);
std::wstring wide_of_utf8(const std::string& utf8);
