/*
 * Replaces the Win32 calls used by the window code with functions that append each call to one
 * process-wide FakeWindowSystem and answer from its state. Tests set replies there and compare
 * call_texts() afterwards. Dialog item text lives in two maps: SetDlgItemTextW fills both,
 * SetDlgItemTextA clears the wide entry, and GetDlgItemTextW falls back to decoding the narrow
 * text as UTF-8. File dialogs store what they were shown in file_dialog and return chosen_file,
 * DialogBoxParamW drives the dialog procedure through while_dialog_open or a fixed init, close,
 * destroy sequence, and GetMessageA drains waiting_messages before returning WM_QUIT.
 */
#include "fake_window_system.h"

#include <algorithm>
#include <cstring>

namespace {

std::string quoted(LPCSTR text)
{
    // A null pointer prints as null without quotes, to tell it apart from "".
    return text == nullptr ? std::string("null") : '"' + std::string(text) + '"';
}

std::string quoted(LPCWSTR text)
{
    return text == nullptr ? std::string("null") : '"' + utf8_of(text) + '"';
}

// The first code points needing 2, 3 and 4 UTF-8 bytes.
constexpr wchar_t UTF8_LIMITS[] = {0x80, 0x800, 0x10000};
constexpr wchar_t UNKNOWN_CHARACTER = L'?';
constexpr wchar_t LATIN1_END = 0x100;

// How the narrow calls spell wide text: UTF-8, or in the stand-in's 1252 the
// Latin-1 characters as themselves and every other as '?'.
std::string narrow_of(const std::wstring& wide)
{
    // The code page is read on every call, so a test can switch it at any time.
    if (fake_windows().code_page == CODE_PAGE_UTF8) {
        return utf8_of(wide);
    }
    std::string narrow;
    for (const wchar_t character : wide) {
        // Code points below 0x100, C1 controls included, map to one byte each; anything higher
        // becomes '?'.
        narrow += static_cast<char>(character < LATIN1_END ? character : UNKNOWN_CHARACTER);
    }
    return narrow;
}

template <typename Character>
UINT copy_text(const std::basic_string<Character>& field, Character* text, int capacity)
{
    // With no room nothing is written, not even the NUL.
    if (capacity <= 0) {
        return 0;
    }
    // A field "hello" with capacity 4 copies "hel", writes a NUL and returns 3.
    const std::size_t copied = std::min(field.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(copied), text);
    text[copied] = Character{};
    return static_cast<UINT>(copied);
}

void record(const std::string& function, HWND window, const std::string& arguments, const void* buffer = nullptr)
{
    fake_windows().calls.push_back({function, window, arguments, buffer});
}

// The filter list ends at the first empty string, that is at a double NUL.
std::wstring filter_characters(LPCWSTR filter)
{
    if (filter == nullptr) {
        return {};
    }
    std::size_t length = 0;
    // Stops at the first NUL that is followed by a second one, so the list must end with a double
    // NUL. For L"A\0*.gba\0\0" length ends at 7 and 9 characters are kept, both final NULs
    // included.
    while (filter[length] != L'\0' || filter[length + 1] != L'\0') {
        ++length;
    }
    return std::wstring(filter, length + 2);
}

BOOL run_file_dialog(const char* function, OPENFILENAMEW* record_in)
{
    FileDialogSeen seen;
    // The caller's record and texts are saved before anything is written back. A null default
    // extension is saved as "(null)" so it differs from an empty one.
    seen.record = *record_in;
    seen.filter = filter_characters(record_in->lpstrFilter);
    seen.title = record_in->lpstrTitle != nullptr ? record_in->lpstrTitle : L"";
    seen.default_extension = record_in->lpstrDefExt != nullptr ? record_in->lpstrDefExt : L"(null)";
    seen.file_name = record_in->lpstrFile != nullptr ? record_in->lpstrFile : L"";
    fake_windows().file_dialog = seen;
    // The file buffer pointer is recorded so tests can check which buffer was passed.
    record(function, record_in->hwndOwner, "", record_in->lpstrFile);

    const std::optional<std::wstring>& chosen = fake_windows().chosen_file;
    // No choice, or a name whose NUL does not fit in nMaxFile, fails and leaves the buffer alone:
    // nMaxFile 5 cannot take "a.gba", which needs 6.
    if (!chosen || chosen->size() + 1 > record_in->nMaxFile) {
        return FALSE;
    }
    std::copy(chosen->c_str(), chosen->c_str() + chosen->size() + 1, record_in->lpstrFile);
    return TRUE;
}

// The default user: the dialog opens and is closed at once, in the order a real dialog receives
// these messages.
void close_the_window(DLGPROC procedure, HWND window)
{
    procedure(window, WM_INITDIALOG, 0, 0);
    procedure(window, WM_CLOSE, 0, 0);
    procedure(window, WM_DESTROY, 0, 0);
}

}  // namespace

FakeWindowSystem& fake_windows()
{
    // One instance for the whole process, created on first use; nothing in this file clears it.
    static FakeWindowSystem system;
    return system;
}

HWND fake_dialog_window()
{
    // The address of a static gives a non-null window handle that is distinct and stable and is
    // never dereferenced.
    static int dialog_stand_in;
    return reinterpret_cast<HWND>(&dialog_stand_in);
}

std::string utf8_of(const std::wstring& wide)
{
    std::string utf8;
    for (const wchar_t character : wide) {
        // Each wchar_t is encoded as one code point, so a surrogate half becomes its own
        // three-byte sequence.
        const auto code = static_cast<std::uint32_t>(character);
        if (character < UTF8_LIMITS[0]) {
            utf8 += static_cast<char>(code);
        } else if (character < UTF8_LIMITS[1]) {
            // For é, 0xE9: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (character < UTF8_LIMITS[2]) {
            utf8 += static_cast<char>(0xE0 | code >> 12);
            utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Reached only where wchar_t holds values of 0x10000 and above.
            utf8 += static_cast<char>(0xF0 | code >> 18);
            utf8 += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::wstring wide_of_utf8(const std::string& utf8)
{
    std::wstring wide;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // The length comes from the lead byte alone; a stray continuation byte of 0x80 to 0xBF is
        // taken as the start of two bytes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = lead;
        if (length > 1) {
            // 0x7F >> length keeps 5, 4 or 3 payload bits; C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            code &= 0x7Fu >> length;
        }
        // A sequence cut off at the end of the string is decoded from the bytes present, and at
        // then passes the size, which ends the loop.
        for (std::size_t more = 1; more < length && at + more < utf8.size(); ++more) {
            code = code << 6 | (static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[at + more])) & 0x3Fu);
        }
        wide += static_cast<wchar_t>(code);
        at += length;
    }
    return wide;
}

std::vector<std::string> call_texts()
{
    std::vector<std::string> texts;
    for (const WindowCall& call : fake_windows().calls) {
        // Each call reads as Name(arguments), the form the tests compare.
        texts.push_back(call.function + "(" + call.arguments + ")");
    }
    return texts;
}

// Like the real call: at most capacity - 1 bytes and a NUL; the count copied.
UINT GetDlgItemTextA(HWND window, int item_id, LPSTR text, int capacity)
{
    record("GetDlgItemTextA", window, std::to_string(item_id) + ", " + std::to_string(capacity), text);
    // operator[] makes an empty entry for an unknown item, which reads as empty text.
    return copy_text(fake_windows().fields[item_id], text, capacity);
}

UINT GetDlgItemTextW(HWND window, int item_id, LPWSTR text, int capacity)
{
    record("GetDlgItemTextW", window, std::to_string(item_id) + ", " + std::to_string(capacity), text);
    FakeWindowSystem& system = fake_windows();
    const auto wide = system.wide_fields.find(item_id);
    // The wide text is preferred; otherwise the narrow text is decoded as UTF-8 whatever the code
    // page.
    return copy_text(wide != system.wide_fields.end() ? wide->second : wide_of_utf8(system.fields[item_id]), text,
                     capacity);
}

BOOL SetDlgItemTextA(HWND window, int item_id, LPCSTR text)
{
    record("SetDlgItemTextA", window, std::to_string(item_id) + ", " + quoted(text));
    fake_windows().fields[item_id] = text;
    // Dropping the wide copy makes a later GetDlgItemTextW read this narrow text.
    fake_windows().wide_fields.erase(item_id);
    return TRUE;
}

BOOL SetDlgItemTextW(HWND window, int item_id, LPCWSTR text)
{
    record("SetDlgItemTextW", window, std::to_string(item_id) + ", " + quoted(text));
    // The narrow copy is spelled for the current code page, as an A read would see it.
    fake_windows().fields[item_id] = narrow_of(text);
    fake_windows().wide_fields[item_id] = text;
    return TRUE;
}

UINT GetACP()
{
    return fake_windows().code_page;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    record("MessageBoxA", owner, quoted(text) + ", " + quoted(caption) + ", " + std::to_string(type));
    // Every message box is answered as if the user pressed OK.
    return IDOK;
}

LONG GetWindowLongA(HWND window, int index)
{
    record("GetWindowLongA", window, std::to_string(index));
    // Only GWL_HINSTANCE has a value; every other index reads 0.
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
    // The first exit code is kept; later calls are recorded but do not replace it.
    if (!fake_windows().quit_code) {
        fake_windows().quit_code = exit_code;
    }
}

BOOL GetOpenFileNameW(OPENFILENAMEW* record_in)
{
    return run_file_dialog("GetOpenFileNameW", record_in);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* record_in)
{
    return run_file_dialog("GetSaveFileNameW", record_in);
}

INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR template_name, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    FakeWindowSystem& system = fake_windows();
    record("DialogBoxParamW", owner,
           std::to_string(reinterpret_cast<UINT_PTR>(template_name)) + ", " + std::to_string(parameter));
    system.dialog_template = template_name;
    system.dialog_procedure = procedure;
    // -1 acts as a failure to open: the template and procedure are stored, but the procedure is
    // never called.
    if (system.dialog_box_result == -1) {
        return -1;
    }
    // while_dialog_open lets a test act as the user while the dialog is open.
    const auto user = system.while_dialog_open ? system.while_dialog_open : close_the_window;
    user(procedure, fake_dialog_window());
    return system.dialog_box_result;
}

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last)
{
    FakeWindowSystem& system = fake_windows();
    record("GetMessageA", window, std::to_string(first) + ", " + std::to_string(last));
    // Messages come out in the order they were queued.
    if (!system.waiting_messages.empty()) {
        *message = system.waiting_messages.front();
        system.waiting_messages.erase(system.waiting_messages.begin());
        return TRUE;
    }
    // A real empty queue would block forever; the flag records that, and WM_QUIT is returned so
    // the loop still ends.
    if (!system.quit_code) {
        system.waited_for_ever = true;
    }
    *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(system.quit_code.value_or(0)), 0};
    return FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    record("TranslateMessage", message->hwnd, std::to_string(message->message));
    // FALSE reports that no character message was produced.
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    record("DispatchMessageA", message->hwnd, std::to_string(message->message));
    return 0;
}
