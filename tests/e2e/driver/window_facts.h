// What the driver can read about windows of another process: classes, texts,
// styles, rectangles, ownership and focus. Every message it sends to another
// process is bounded in time, so a hung program cannot hang the driver.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// How long one cross-process message may take before it counts as failed.
constexpr UINT MESSAGE_TIMEOUT_MS = 5000;

HWND hwnd_from_text(const std::string& text);
std::string hwnd_number(HWND window);

std::wstring window_class(HWND window);
// The text as WM_GETTEXT returns it; empty when the window does not answer.
std::wstring window_text(HWND window);

// Visible top-level windows, in z order.
std::vector<HWND> visible_top_level_windows();
std::vector<HWND> windows_titled(const std::wstring& caption);
std::vector<HWND> windows_owned_by(HWND owner);
// Direct children in z order, which for a dialog is its template order.
std::vector<HWND> child_windows(HWND parent);

// A JSON object: handle, id, class, text, styles, the rectangle in the
// parent's client coordinates (screen coordinates for a top-level window),
// the rectangle's centre on the screen and the owning process.
std::string describe_window(HWND window);
std::string describe_windows(const std::vector<HWND>& windows);
