// Stand-in for the window system, so that the window code can run on Linux in
// the tests. It declares only the types, constants and calls the program uses;
// the calls record themselves (fake_window_system.h) instead of showing
// anything.
#pragma once

#include <cstdint>

#define CALLBACK
#define WINAPI

#define TRUE 1
#define FALSE 0

using BOOL = int;
using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using LPSTR = char*;
using LPCSTR = const char*;
using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

// Handles are opaque pointers; the tests make up their values.
struct FakeWindow;
struct FakeInstance;
using HWND = FakeWindow*;
using HINSTANCE = FakeInstance*;

using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A small resource number travels in place of a resource name.
#define MAKEINTRESOURCEW(number) (reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(number))))

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;

constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_CHANGE = 0x0300;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr UINT MB_OK = 0x0000;
constexpr int GWL_HINSTANCE = -6;

UINT GetDlgItemTextA(HWND window, int item_id, LPSTR text, int capacity);
UINT GetDlgItemTextW(HWND window, int item_id, LPWSTR text, int capacity);
BOOL SetDlgItemTextA(HWND window, int item_id, LPCSTR text);
BOOL SetDlgItemTextW(HWND window, int item_id, LPCWSTR text);
UINT GetACP();
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
LONG GetWindowLongA(HWND window, int index);
BOOL EndDialog(HWND window, INT_PTR result);
void PostQuitMessage(int exit_code);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure, LPARAM parameter);
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
