// Drives another program's windows for the end-to-end tests. It reads one
// command per line on standard input (fields separated by tabs, UTF-8) and
// answers each with one line of JSON on standard output, always with "ok".
// Window handles travel as decimal numbers. Every wait is bounded by the
// command's own timeout in milliseconds.
//
//   windows <caption>                      visible top-level windows so titled
//   wait_window <caption> <timeout>        the same, waiting for at least one
//   process_windows <hwnd>                 visible top-level windows of the
//                                          process that owns <hwnd>
//   describe <hwnd>                        one window
//   controls <hwnd>                        its children, in template order
//   wait_owned <owner> <timeout> [<id>]    a window owned by <owner> (that has
//                                          a control <id>), with its controls
//   wait_gone <hwnd> <timeout>             until the window no longer exists
//   focus <hwnd>                           focus, active and foreground windows
//                                          of the window's thread
//   get_text <hwnd> <id> / set_text <hwnd> <id> <text>
//   click <hwnd> <id>                      posts BM_CLICK to the control
//   command <hwnd> <id>                    posts WM_COMMAND with the id
//   close <hwnd>                           posts the close box's SC_CLOSE
//   close_box <hwnd>                       a screen point on the close box
//   checked <hwnd> <id>                    BM_GETCHECK
//   foreground <hwnd>                      SetForegroundWindow
//   base_units <font face> <points>        dialog base units for that font
//   quit
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "dialog_units.h"
#include "json_line.h"
#include "window_facts.h"

namespace {

constexpr DWORD POLL_INTERVAL_MS = 50;
// How far into the window, in pixels, the close box is looked for, and how
// far inside its first found corner a click lands.
constexpr LONG CAPTION_SEARCH_DEPTH = 40;
constexpr LONG CLOSE_BOX_INSET = 4;

using Arguments = std::vector<std::string>;

std::string failure(const std::string& why)
{
    return JsonLine().flag("ok", false).text("error", why).finish();
}

JsonLine success()
{
    JsonLine reply;
    reply.flag("ok", true);
    return reply;
}

int number_argument(const Arguments& arguments, std::size_t index)
{
    return static_cast<int>(std::strtol(arguments[index].c_str(), nullptr, 0));
}

HWND window_argument(const Arguments& arguments, std::size_t index)
{
    return hwnd_from_text(arguments[index]);
}

// Polls `found` until it gives a non-null window or the time is up.
template <typename Finder>
HWND wait_for(DWORD timeout_ms, Finder found)
{
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        const HWND window = found();
        if (window != nullptr || GetTickCount64() >= deadline) {
            return window;
        }
        Sleep(POLL_INTERVAL_MS);
    }
}

HWND item_or_null(const Arguments& arguments)
{
    const HWND dialog = window_argument(arguments, 1);
    return IsWindow(dialog) ? GetDlgItem(dialog, number_argument(arguments, 2)) : nullptr;
}

std::string list_titled(const Arguments& arguments)
{
    return success().raw("windows", describe_windows(windows_titled(wide_from_utf8(arguments[1])))).finish();
}

std::string wait_window(const Arguments& arguments)
{
    const std::wstring caption = wide_from_utf8(arguments[1]);
    wait_for(static_cast<DWORD>(number_argument(arguments, 2)), [&caption]() -> HWND {
        const std::vector<HWND> titled = windows_titled(caption);
        return titled.empty() ? nullptr : titled.front();
    });
    return list_titled(arguments);
}

std::string process_windows(const Arguments& arguments)
{
    DWORD process = 0;
    if (GetWindowThreadProcessId(window_argument(arguments, 1), &process) == 0) {
        return failure("no such window");
    }
    std::vector<HWND> windows;
    for (const HWND window : visible_top_level_windows()) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process) {
            windows.push_back(window);
        }
    }
    return success().raw("windows", describe_windows(windows)).finish();
}

std::string describe(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    if (!IsWindow(window)) {
        return failure("no such window");
    }
    return success().raw("window", describe_window(window)).finish();
}

std::string controls(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    if (!IsWindow(window)) {
        return failure("no such window");
    }
    return success().raw("controls", describe_windows(child_windows(window))).finish();
}

std::string wait_owned(const Arguments& arguments)
{
    const HWND owner = window_argument(arguments, 1);
    const bool needs_control = arguments.size() > 3;
    const int control = needs_control ? number_argument(arguments, 3) : 0;
    const HWND owned = wait_for(static_cast<DWORD>(number_argument(arguments, 2)), [&]() -> HWND {
        for (const HWND window : windows_owned_by(owner)) {
            if (!needs_control || GetDlgItem(window, control) != nullptr) {
                return window;
            }
        }
        return nullptr;
    });
    if (owned == nullptr) {
        return failure("no owned window appeared");
    }
    return success()
        .raw("window", describe_window(owned))
        .raw("controls", describe_windows(child_windows(owned)))
        .finish();
}

std::string wait_gone(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    const HWND still_there = wait_for(static_cast<DWORD>(number_argument(arguments, 2)),
                                      [window]() -> HWND { return IsWindow(window) ? nullptr : window; });
    return still_there == nullptr ? failure("window still exists") : success().finish();
}

std::string describe_or_null(HWND window)
{
    return window == nullptr ? "null" : describe_window(window);
}

std::string focus(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return failure("no thread information");
    }
    return success()
        .raw("focus", describe_or_null(info.hwndFocus))
        .raw("active", describe_or_null(info.hwndActive))
        .raw("foreground", describe_or_null(GetForegroundWindow()))
        .finish();
}

std::string get_text(const Arguments& arguments)
{
    const HWND item = item_or_null(arguments);
    if (item == nullptr) {
        return failure("no such control");
    }
    return success().text("text", window_text(item)).finish();
}

std::string set_text(const Arguments& arguments)
{
    const HWND item = item_or_null(arguments);
    if (item == nullptr) {
        return failure("no such control");
    }
    const std::wstring text = wide_from_utf8(arguments[3]);
    DWORD_PTR accepted = 0;
    if (SendMessageTimeoutW(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                            MESSAGE_TIMEOUT_MS, &accepted) == 0 ||
        accepted == FALSE) {
        return failure("text not accepted");
    }
    return success().finish();
}

std::string click(const Arguments& arguments)
{
    const HWND item = item_or_null(arguments);
    // Posted: the click may open a modal box, and the driver must not wait on it.
    if (item == nullptr || !PostMessageW(item, BM_CLICK, 0, 0)) {
        return failure("cannot click");
    }
    return success().finish();
}

std::string command(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    const auto identifier = static_cast<WPARAM>(number_argument(arguments, 2));
    if (!PostMessageW(window, WM_COMMAND, identifier, 0)) {
        return failure("cannot post the command");
    }
    return success().finish();
}

std::string close(const Arguments& arguments)
{
    if (!PostMessageW(window_argument(arguments, 1), WM_SYSCOMMAND, SC_CLOSE, 0)) {
        return failure("cannot post the close");
    }
    return success().finish();
}

// Walks the caption row from the right edge until the window itself says
// the point is on its close box, so no frame metrics are guessed.
std::string close_box(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    RECT frame{};
    if (!GetWindowRect(window, &frame)) {
        return failure("no such window");
    }
    for (LONG y = frame.top; y < frame.top + CAPTION_SEARCH_DEPTH; ++y) {
        for (LONG x = frame.right - 1; x > frame.right - CAPTION_SEARCH_DEPTH; --x) {
            DWORD_PTR hit = HTNOWHERE;
            if (SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, MESSAGE_TIMEOUT_MS,
                                    &hit) != 0 &&
                hit == HTCLOSE) {
                return success().number("x", x - CLOSE_BOX_INSET).number("y", y + CLOSE_BOX_INSET).finish();
            }
        }
    }
    return failure("no close box");
}

std::string checked(const Arguments& arguments)
{
    const HWND item = item_or_null(arguments);
    DWORD_PTR state = 0;
    if (item == nullptr ||
        SendMessageTimeoutW(item, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, MESSAGE_TIMEOUT_MS, &state) == 0) {
        return failure("no check state");
    }
    return success().number("checked", static_cast<std::int64_t>(state)).finish();
}

std::string foreground(const Arguments& arguments)
{
    const HWND window = window_argument(arguments, 1);
    const bool moved = SetForegroundWindow(window) != FALSE;
    return success().flag("moved", moved).raw("foreground", describe_or_null(GetForegroundWindow())).finish();
}

std::string base_units(const Arguments& arguments)
{
    DialogBaseUnits units{};
    if (!dialog_base_units(wide_from_utf8(arguments[1]), number_argument(arguments, 2), units)) {
        return failure("no dialog with that font");
    }
    return success().number("x", units.horizontal).number("y", units.vertical).finish();
}

struct Command {
    std::size_t least_arguments;  // the name included
    std::string (*run)(const Arguments&);
};

const std::map<std::string, Command> COMMANDS = {
    {"windows", {2, list_titled}},
    {"wait_window", {3, wait_window}},
    {"process_windows", {2, process_windows}},
    {"describe", {2, describe}},
    {"controls", {2, controls}},
    {"wait_owned", {3, wait_owned}},
    {"wait_gone", {3, wait_gone}},
    {"focus", {2, focus}},
    {"get_text", {3, get_text}},
    {"set_text", {4, set_text}},
    {"click", {3, click}},
    {"command", {3, command}},
    {"close", {2, close}},
    {"close_box", {2, close_box}},
    {"checked", {3, checked}},
    {"foreground", {2, foreground}},
    {"base_units", {3, base_units}},
};

Arguments split_fields(const std::string& line)
{
    Arguments fields(1);
    for (const char character : line) {
        if (character == '\t') {
            fields.emplace_back();
        } else if (character != '\r') {
            fields.back() += character;
        }
    }
    return fields;
}

std::string answer(const Arguments& arguments)
{
    const auto found = COMMANDS.find(arguments[0]);
    if (found == COMMANDS.end()) {
        return failure("unknown command");
    }
    if (arguments.size() < found->second.least_arguments) {
        return failure("missing arguments");
    }
    return found->second.run(arguments);
}

}  // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const Arguments arguments = split_fields(line);
        if (arguments[0] == "quit") {
            break;
        }
        std::fputs((answer(arguments) + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    return EXIT_SUCCESS;
}
