/*
 * Tests WinMain against a fake window system, which SetUp resets before each test. Each test sets
 * how the fake dialog call behaves or which messages wait, runs WinMain, and checks its exit code
 * and the calls the fake recorded in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_window_system.h"
#include "main_dialog.h"
#include "resource.h"

namespace {

using ::testing::ElementsAre;

HINSTANCE const PROGRAM_INSTANCE = reinterpret_cast<HINSTANCE>(0x00400000);

class Program : public ::testing::Test {
protected:
    void SetUp() override { fake_windows() = FakeWindowSystem{}; }
    static int run() { return WinMain(PROGRAM_INSTANCE, nullptr, nullptr, 1); }
};

TEST_F(Program, ShowsTheMainDialogAndEndsWithCodeZeroWhenItIsClosed)
{
    // One message waits in the fake queue: the loop dispatches it and ends at the next GetMessageA
    // without waiting for ever, returning the quit code 0 that closing posted.
    fake_windows().waiting_messages = {MSG{fake_dialog_window(), 0x000F, 0, 0}};

    EXPECT_EQ(run(), 0);
    EXPECT_THAT(call_texts(), ElementsAre("DialogBoxParamW(101, 0)", "EndDialog(1)", "PostQuitMessage(0)",
                                          "EndDialog(1)", "PostQuitMessage(0)", "GetMessageA(0, 0)",
                                          "TranslateMessage(15)", "DispatchMessageA(15)", "GetMessageA(0, 0)"));
    EXPECT_EQ(fake_windows().calls.front().window, nullptr) << "the dialog has no owner";
    EXPECT_EQ(fake_windows().dialog_template, MAKEINTRESOURCEW(IDD_MAIN));
    EXPECT_EQ(fake_windows().dialog_procedure, &main_dialog_proc);
    EXPECT_FALSE(fake_windows().waited_for_ever);
}

TEST_F(Program, EndsWithTheQuitMessagesCode)
{
    // WinMain returns the wParam of the message that ended its loop, so the code posted while the
    // dialog is open is the exit code.
    fake_windows().while_dialog_open = [](DLGPROC, HWND) { PostQuitMessage(7); };
    EXPECT_EQ(run(), 7);
}

TEST_F(Program, EndsAtOnceWithAnErrorWhenNoDialogCanBeCreated)
{
    // WinMain returns before its message loop when the dialog call gives -1, so only that call is
    // recorded.
    fake_windows().dialog_box_result = -1;

    EXPECT_NE(run(), 0);
    EXPECT_THAT(call_texts(), ElementsAre("DialogBoxParamW(101, 0)"));
    EXPECT_FALSE(fake_windows().waited_for_ever);
}

}  // namespace
