#include "fake_window_system.h"

#include <algorithm>
#include <cstring>

namespace {

std::string quoted(LPCSTR text)
{
    return text == nullptr ? std::string("null") : '"' + std::string(text) + '"';
}

void record(const std::string& function, HWND window, const std::string& arguments, const void* buffer = nullptr)
{
    fake_windows().calls.push_back({function, window, arguments, buffer});
}

// The filter list ends at the first empty string, that is at a double NUL.
std::string filter_bytes(LPCSTR filter)
{
    if (filter == nullptr) {
        return {};
    }
    std::size_t length = 0;
    while (filter[length] != '\0' || filter[length + 1] != '\0') {
        ++length;
    }
    return std::string(filter, length + 2);
}

BOOL run_file_dialog(const char* function, OPENFILENAMEA* record_in)
{
    FileDialogSeen seen;
    seen.record = *record_in;
    seen.filter = filter_bytes(record_in->lpstrFilter);
    seen.title = record_in->lpstrTitle != nullptr ? record_in->lpstrTitle : "";
    seen.default_extension = record_in->lpstrDefExt != nullptr ? record_in->lpstrDefExt : "(null)";
    seen.file_name = record_in->lpstrFile != nullptr ? record_in->lpstrFile : "";
    fake_windows().file_dialog = seen;
    record(function, record_in->hwndOwner, "", record_in->lpstrFile);

    const std::optional<std::string>& chosen = fake_windows().chosen_file;
    if (!chosen || chosen->size() + 1 > record_in->nMaxFile) {
        return FALSE;
    }
    std::memcpy(record_in->lpstrFile, chosen->c_str(), chosen->size() + 1);
    return TRUE;
}

void close_the_window(DLGPROC procedure, HWND window)
{
    procedure(window, WM_INITDIALOG, 0, 0);
    procedure(window, WM_CLOSE, 0, 0);
    procedure(window, WM_DESTROY, 0, 0);
}

}  // namespace

FakeWindowSystem& fake_windows()
{
    static FakeWindowSystem system;
    return system;
}

HWND fake_dialog_window()
{
    static int dialog_stand_in;
    return reinterpret_cast<HWND>(&dialog_stand_in);
}

std::vector<std::string> call_texts()
{
    std::vector<std::string> texts;
    for (const WindowCall& call : fake_windows().calls) {
        texts.push_back(call.function + "(" + call.arguments + ")");
    }
    return texts;
}

// Like the real call: at most capacity - 1 bytes and a NUL; the count copied.
UINT GetDlgItemTextA(HWND window, int item_id, LPSTR text, int capacity)
{
    record("GetDlgItemTextA", window, std::to_string(item_id) + ", " + std::to_string(capacity), text);
    if (capacity <= 0) {
        return 0;
    }
    const std::string& field = fake_windows().fields[item_id];
    const std::size_t copied = std::min(field.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(text, field.data(), copied);
    text[copied] = '\0';
    return static_cast<UINT>(copied);
}

BOOL SetDlgItemTextA(HWND window, int item_id, LPCSTR text)
{
    record("SetDlgItemTextA", window, std::to_string(item_id) + ", " + quoted(text));
    fake_windows().fields[item_id] = text;
    return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    record("MessageBoxA", owner, quoted(text) + ", " + quoted(caption) + ", " + std::to_string(type));
    return IDOK;
}

LONG GetWindowLongA(HWND window, int index)
{
    record("GetWindowLongA", window, std::to_string(index));
    return index == GWL_HINSTANCE ? fake_windows().instance : 0;
}

BOOL EndDialog(HWND window, INT_PTR result)
{
    record("EndDialog", window, std::to_string(result));
    return TRUE;
}

void PostQuitMessage(int exit_code)
{
    record("PostQuitMessage", nullptr, std::to_string(exit_code));
    if (!fake_windows().quit_code) {
        fake_windows().quit_code = exit_code;
    }
}

BOOL GetOpenFileNameA(OPENFILENAMEA* record_in)
{
    return run_file_dialog("GetOpenFileNameA", record_in);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* record_in)
{
    return run_file_dialog("GetSaveFileNameA", record_in);
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR template_name, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    FakeWindowSystem& system = fake_windows();
    record("DialogBoxParamA", owner,
           std::to_string(reinterpret_cast<UINT_PTR>(template_name)) + ", " + std::to_string(parameter));
    system.dialog_template = template_name;
    system.dialog_procedure = procedure;
    if (system.dialog_box_result == -1) {
        return -1;
    }
    const auto user = system.while_dialog_open ? system.while_dialog_open : close_the_window;
    user(procedure, fake_dialog_window());
    return system.dialog_box_result;
}

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last)
{
    FakeWindowSystem& system = fake_windows();
    record("GetMessageA", window, std::to_string(first) + ", " + std::to_string(last));
    if (!system.waiting_messages.empty()) {
        *message = system.waiting_messages.front();
        system.waiting_messages.erase(system.waiting_messages.begin());
        return TRUE;
    }
    if (!system.quit_code) {
        system.waited_for_ever = true;
    }
    *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(system.quit_code.value_or(0)), 0};
    return FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    record("TranslateMessage", message->hwnd, std::to_string(message->message));
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    record("DispatchMessageA", message->hwnd, std::to_string(message->message));
    return 0;
}
