/*
 * Reads facts about windows, which may belong to another process, and reports them as JSON.
 * Enumeration starts from the visible top-level windows, which are filtered by caption or owner,
 * or from one window's direct children. describe_window gathers each window's handle, id, class,
 * text, styles, rectangles and process into one object, and describe_windows joins those objects
 * into an array. Text is read with time-bounded messages, so a hung window yields empty text
 * instead of blocking.
 */
#include "window_facts.h"

#include <cstdint>
#include <cstdlib>

#include "json_line.h"

namespace {

constexpr int CLASS_NAME_CAPACITY = 256;

// Used as the EnumWindows callback: the LPARAM is the address of the caller's vector, and
// returning TRUE keeps the enumeration going.
BOOL CALLBACK collect_window(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// A rectangle in the coordinates of the window's parent, or of the screen
// for a window without one.
RECT rectangle_in_parent(HWND window)
{
    RECT rectangle{};
    GetWindowRect(window, &rectangle);
    // GetParent can also return an owner, so only windows with WS_CHILD are mapped; owned popups
    // stay in screen coordinates.
    const HWND parent = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(window) : nullptr;
    if (parent != nullptr) {
        // The RECT is treated as two POINTs, its corners, and converted from screen to the
        // parent's client coordinates.
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rectangle), 2);
    }
    return rectangle;
}

}  // namespace

// Parses base 10 only; text that is not a number gives 0, the null handle.
HWND hwnd_from_text(const std::string& text)
{
    const auto value = static_cast<std::uintptr_t>(std::strtoull(text.c_str(), nullptr, 10));
    return reinterpret_cast<HWND>(value);
}

std::string hwnd_number(HWND window)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

std::wstring window_class(HWND window)
{
    wchar_t name[CLASS_NAME_CAPACITY] = {};
    GetClassNameW(window, name, CLASS_NAME_CAPACITY);
    return name;
}

std::wstring window_text(HWND window)
{
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, MESSAGE_TIMEOUT_MS, &length) == 0) {
        return {};
    }
    // One extra slot holds the terminator that WM_GETTEXT counts in its wParam; copied excludes
    // it, so length 5 gives a 6-slot buffer trimmed back to 5.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                            reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, MESSAGE_TIMEOUT_MS,
                            &copied) == 0) {
        return {};
    }
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::vector<HWND> visible_top_level_windows()
{
    std::vector<HWND> all;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> visible;
    for (const HWND window : all) {
        if (IsWindowVisible(window)) {
            visible.push_back(window);
        }
    }
    return visible;
}

std::vector<HWND> windows_titled(const std::wstring& caption)
{
    std::vector<HWND> titled;
    for (const HWND window : visible_top_level_windows()) {
        if (window_text(window) == caption) {
            titled.push_back(window);
        }
    }
    return titled;
}

std::vector<HWND> windows_owned_by(HWND owner)
{
    std::vector<HWND> owned;
    for (const HWND window : visible_top_level_windows()) {
        // A null owner matches every visible top-level window that has no owner.
        if (GetWindow(window, GW_OWNER) == owner) {
            owned.push_back(window);
        }
    }
    return owned;
}

std::vector<HWND> child_windows(HWND parent)
{
    std::vector<HWND> children;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT steps down the z order, so grandchildren
    // are not included.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

std::string describe_window(HWND window)
{
    const RECT rectangle = rectangle_in_parent(window);
    RECT on_screen{};
    GetWindowRect(window, &on_screen);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Styles pass through DWORD first so a set high bit reads as a positive number, for example
    // WS_POPUP as 2147483648 rather than a negative value.
    return JsonLine()
        .raw("hwnd", hwnd_number(window))
        .number("id", static_cast<std::int64_t>(GetWindowLongW(window, GWL_ID)))
        .text("class", window_class(window))
        .text("text", window_text(window))
        .number("style", static_cast<std::int64_t>(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE))))
        .number("exstyle", static_cast<std::int64_t>(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE))))
        .number("x", rectangle.left)
        .number("y", rectangle.top)
        .number("w", rectangle.right - rectangle.left)
        .number("h", rectangle.bottom - rectangle.top)
        .number("screen_cx", (on_screen.left + on_screen.right) / 2)
        .number("screen_cy", (on_screen.top + on_screen.bottom) / 2)
        .number("pid", static_cast<std::int64_t>(process))
        .flag("visible", IsWindowVisible(window) != FALSE)
        .finish();
}

std::string describe_windows(const std::vector<HWND>& windows)
{
    std::string list = "[";
    for (const HWND window : windows) {
        // A size above 1 means an object already follows the opening bracket; an empty list gives
        // [].
        if (list.size() > 1) {
            list += ',';
        }
        list += describe_window(window);
    }
    return list + ']';
}
