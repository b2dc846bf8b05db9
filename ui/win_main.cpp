// The program's entry point: show the main dialog, then run until the quit
// message that closing it posts.
#include <windows.h>

#include "main_dialog.h"
#include "resource.h"

namespace {

constexpr INT_PTR DIALOG_NOT_CREATED = -1;
// No window ever appeared, so no quit message will come.
constexpr int EXIT_NO_WINDOW = 1;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // A wide dialog, so that its path fields hold what the user typed in all
    // its characters: fields of a narrow one would keep only the code page's
    // best fit, and a lookalike name could no longer be told apart.
    if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, main_dialog_proc, 0) == DIALOG_NOT_CREATED) {
        return EXIT_NO_WINDOW;
    }
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
