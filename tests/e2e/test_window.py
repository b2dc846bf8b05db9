#!/usr/bin/env python3
"""End-to-end tests of the real cartpatch.exe: it runs under Wine on an X
display of the tests' own and is used from outside, as a person would use
it. Keys and clicks that a person makes go through xdotool; everything else
goes through the driver program, which reads the windows and sends them the
messages a click or typing sends.

    test_window.py --program cartpatch.exe --driver e2e_driver.exe --work FOLDER
"""

import argparse
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

import image_rules as rules
from hidden_manifest import hide_manifest
from wine_session import (Driver, HarnessError, WineSession, XDisplay, install_stop_on_signals,
                          stop_harness, windows_path)

CAPTION = "Tamsel, Trim FF's, EEPROM patcher by Orvand"
TEMPLATE_FONT = ("MS Sans Serif", 8)
DIALOG_CLASS = "#32770"
REPORT_CAPTION = " "
UNADDRESSED = 0xFFFF  # the template's identifier -1, as a 16-bit control id
MESSAGE_TEXT_ID = 0xFFFF  # the static control that holds a message box's text
FILE_NAME_FIELD = 1148  # the Explorer-style file dialog's file-name box
FILE_DIALOG_TITLE = "Zavizor Aruvodu Didodozu"
FILE_FILTER_NAME = "GBA Files (*.gba,*.agb,*.bin)"
IDOK = 1
IDCANCEL = 2

REMOVE_INTRO, INPUT_FIELD, BROWSE_INPUT, OUTPUT_FIELD, BROWSE_OUTPUT = 1004, 1005, 1006, 1007, 1008
RADIO_BUTTONS = (1009, 1010, 1011)
EEPROM_OKAY, TRIM_FFS, MULTIROM_PATCH = 1012, 1013, 1014

GROUP_BOX, PUSH_BUTTON, LABEL, PATH_FIELD, RADIO_BUTTON = (
    0x50000007, 0x50010000, 0x50020000, 0x50810080, 0x50000009)
WS_BORDER = 0x00800000
WS_EX_CLIENTEDGE = 0x00000200
# The bits a control's style is compared on: the window styles and the low
# byte that holds a button's kind and an edit's scrolling.
STYLE_MASK = 0xFFFF00FF

# The template, control by control: id, class, text, style, x, y, w, h in dialog units.
CONTROLS = [
    (UNADDRESSED, "Button", "Intros ", GROUP_BOX, 7, 55, 256, 41),
    (REMOVE_INTRO, "Button", "Automatically Remove Intro", PUSH_BUTTON, 81, 69, 111, 17),
    (UNADDRESSED, "Button", "Files", GROUP_BOX, 7, 7, 256, 43),
    (UNADDRESSED, "Static", "Input File: ", LABEL, 26, 18, 34, 8),
    (INPUT_FIELD, "Edit", "", PATH_FIELD, 63, 16, 134, 12),
    (BROWSE_INPUT, "Button", "Browse", PUSH_BUTTON, 203, 15, 50, 14),
    (UNADDRESSED, "Static", "Output File: ", LABEL, 21, 35, 36, 8),
    (OUTPUT_FIELD, "Edit", "", PATH_FIELD, 63, 33, 134, 12),
    (BROWSE_OUTPUT, "Button", "Browse", PUSH_BUTTON, 203, 32, 50, 14),
    (UNADDRESSED, "Button", "EEPROM", GROUP_BOX, 7, 104, 256, 68),
    (1009, "Button", "Automatic EEPROM size detection", RADIO_BUTTON, 77, 115, 125, 10),
    (1010, "Button", "4kb EEPROM", RADIO_BUTTON, 77, 125, 61, 10),
    (1011, "Button", "64kb EEPROM", RADIO_BUTTON, 77, 135, 65, 10),
    (EEPROM_OKAY, "Button", "Okay", PUSH_BUTTON, 81, 149, 111, 17),
    (UNADDRESSED, "Button", "Trim FF's", GROUP_BOX, 7, 182, 256, 43),
    (TRIM_FFS, "Button", "Automatically Trim FF's", PUSH_BUTTON, 82, 197, 110, 17),
    (UNADDRESSED, "Button", "Multi-ROM Patch", GROUP_BOX, 7, 236, 256, 43),
    (MULTIROM_PATCH, "Button", "Automatically Multi-ROM patch", PUSH_BUTTON, 82, 252, 110, 17),
]

INVALID_INPUT = "Invalid input filename!"
NOT_WRITTEN = "Could not write the output file!"
NOT_EXACT = "The file path holds characters this system cannot use!"
TRIMMED = "FF's trimmed successfully!"
MULTIROM_DONE = "Multi-ROM patched successfully!"
LONGEST_PATH = 255
FULL_WIDTH_RESULT = "\uff32\uff45\uff53\uff55\uff4c\uff54.gba"  # "Result.gba" in 1252's best fit
MACRON_NAME = "Pok\u0113mon.gba"  # "Pokemon.gba" in 1252's best fit
EAST_ASIAN_NAMES = (("\u30dd\u30b1\u30e2\u30f3.gba", "\u7d50\u679c.gba"),  # Japanese
                    ("\u5b9d\u53ef\u68a6.gba", "\u7ed3\u679c.gba"))  # Chinese
# Names of cartpatch's temporary files, and of the old GetTempFileNameA ones.
TEMPORARY_NAME = re.compile(r"^(\.cartpatch-.*|cpt[0-9A-F]+\.tmp)$", re.IGNORECASE)
DRIVE_ROOT = "/"  # Z:\ under Wine
# Per button: the operation's rule and its words for done and refused.
OPERATIONS = {
    REMOVE_INTRO: (rules.remove_intro, "Intro removed successfully!", "There is no intro!"),
    TRIM_FFS: (rules.trim_ffs, "FF's trimmed successfully!", "There are no FF's!"),
    MULTIROM_PATCH: (rules.multirom_patch, "Multi-ROM patched successfully!",
                     "There is not enough space to Multi-ROM patch this file!"),
}

PROGRAM_START_TIMEOUT_MS = 30000
BOX_TIMEOUT_MS = 10000
QUIET_PERIOD_MS = 1500  # how long nothing may appear after an ignored action
SETTLE_TIMEOUT = 5  # seconds for a key or click to show its effect
POLL_INTERVAL = 0.1
KEY_DELAY_MS = "50"  # between a key's press and release
TYPING_ATTEMPTS = 3
TYPING_DELAY_MS = "20"  # between typed characters
PAUSE_AFTER_INPUT = 0.2  # paces keys and clicks like a person's
EXIT_TIMEOUT = 15
WHOLE_RUN_TIMEOUT = 540


class Environment:
    """What every test shares: the display, the Wine session and the driver."""
    program = None
    files = None
    display = None
    session = None
    driver = None
    base_units = None


def mul_div(value, numerator, denominator):
    """Windows' MulDiv for non-negative values: rounds halves up."""
    return (value * numerator * 2 + denominator) // (denominator * 2)


class CartpatchWindowTest(unittest.TestCase):

    def setUp(self):
        set_immutable(os.path.join(Environment.files, "drive-y"), False)  # after an interrupted run
        shutil.rmtree(Environment.files, ignore_errors=True)
        os.makedirs(Environment.files)
        self.driver = Environment.driver
        self.start_program()

    def start_program(self, arguments=(), program=None, cwd=None):
        self.process = Environment.session.start(program or Environment.program, arguments,
                                                 cwd=cwd or Environment.files)
        self.window = None
        self.addCleanup(self.stop_program, self.process)
        reply = self.driver.ask("wait_window", CAPTION, PROGRAM_START_TIMEOUT_MS,
                                wait_ms=PROGRAM_START_TIMEOUT_MS)
        self.windows = reply["windows"]
        self.assertTrue(self.windows, "the window did not open")
        self.window = self.windows[0]["hwnd"]

    def stop_program(self, process):
        """Closes the window as a person would; kills the program if that fails."""
        if process.poll() is None and process is self.process and self.window is not None:
            self.driver.request("close", self.window)
            try:
                process.wait(timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                pass
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=EXIT_TIMEOUT)

    # --- helpers -----------------------------------------------------------

    def file(self, name, content=None):
        path = os.path.join(Environment.files, name)
        if content is not None:
            with open(path, "wb") as stream:
                stream.write(content)
        return path

    def read(self, path):
        with open(path, "rb") as stream:
            return stream.read()

    def set_paths(self, input_path, output_path):
        self.driver.ask("set_text", self.window, INPUT_FIELD, input_path)
        self.driver.ask("set_text", self.window, OUTPUT_FIELD, output_path)

    def field_text(self, field):
        return self.driver.ask("get_text", self.window, field)["text"]

    def wait_message_box(self):
        """The box the window shows next: (caption, text, its visible buttons' texts)."""
        box = self.driver.ask("wait_owned", self.window, BOX_TIMEOUT_MS, MESSAGE_TEXT_ID,
                              wait_ms=BOX_TIMEOUT_MS)
        texts = [control["text"] for control in box["controls"] if control["id"] == MESSAGE_TEXT_ID]
        buttons = [control["text"] for control in box["controls"]
                   if control["class"] == "Button" and control["visible"]]
        self.box = box["window"]["hwnd"]
        return box["window"]["text"], texts[0], buttons

    def dismiss_box(self):
        self.driver.ask("click", self.box, IDOK)
        self.driver.ask("wait_gone", self.box, BOX_TIMEOUT_MS, wait_ms=BOX_TIMEOUT_MS)

    def click_and_read_box(self, button):
        self.driver.ask("click", self.window, button)
        caption, text, buttons = self.wait_message_box()
        self.assertEqual(buttons, ["OK"])
        self.dismiss_box()
        self.assert_no_temporary_files()
        return caption, text

    def assert_no_temporary_files(self):
        left = [os.path.join(DRIVE_ROOT, name) for name in os.listdir(DRIVE_ROOT) if TEMPORARY_NAME.match(name)]
        for folder, _folders, names in os.walk(Environment.files):
            left += [os.path.join(folder, name) for name in names if TEMPORARY_NAME.match(name)]
        self.assertEqual(left, [], "temporary files were left behind")

    def attributes(self, path):
        """The DOS attribute letters Wine's attrib shows for the file, e.g. "AH"."""
        listing = Environment.session.wine(["attrib", windows_path(path)]).stdout.decode("utf-8", "replace")
        return listing.split("Z:")[0].replace(" ", "")

    def type_into(self, field, text):
        """Empties the field, clicks into it and types the text as a person would.
        xdotool types a character that the keyboard map lacks by mapping it to
        a spare key first, which the program may read late: such characters are
        typed one at a time, each once the one before has arrived."""
        self.driver.ask("set_text", self.window, field, "")
        self.click_control(field)
        typed = ""
        for run in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", text):
            # Under load xdotool's spare key can be read before it is mapped,
            # and the character is lost: then it is typed again.
            for _attempt in range(TYPING_ATTEMPTS):
                Environment.session.xdotool("type", "--delay", TYPING_DELAY_MS, run)
                if self.eventually(lambda: self.field_text(field), typed + run) == typed + run:
                    break
                if run.isascii() or self.field_text(field) != typed:
                    break
            typed += run
            self.assertEqual(self.field_text(field), typed)

    def browse_into(self, browse_button, field, path):
        """Chooses `path` in the Browse button's file dialog."""
        dialog = self.open_file_dialog(browse_button)
        self.driver.ask("set_text", dialog, FILE_NAME_FIELD, path)
        self.driver.ask("click", dialog, IDOK)
        self.driver.ask("wait_gone", dialog, BOX_TIMEOUT_MS, wait_ms=BOX_TIMEOUT_MS)
        self.assertEqual(self.field_text(field), path)

    def folder_of_length(self, length):
        """A new folder whose Windows path is `length` bytes long."""
        path = windows_path(Environment.files)
        while len(path) < length:
            path += "\\" + "d" * min(length - len(path) - 1, 200)
        posix = os.path.join(Environment.files, path[len(windows_path(Environment.files)) + 1:].replace("\\", "/"))
        os.makedirs(posix, exist_ok=True)
        return path, posix

    def assert_nothing_opens(self):
        reply = self.driver.request("wait_owned", self.window, QUIET_PERIOD_MS,
                                    timeout=QUIET_PERIOD_MS / 1000 + SETTLE_TIMEOUT)
        self.assertFalse(reply["ok"], "a window opened where nothing should happen")
        self.assertTrue(self.driver.request("describe", self.window)["ok"], "the window closed")
        self.assertIsNone(self.process.poll(), "the program ended")

    def give_keyboard_to_window(self):
        # After a box closes, the X focus can stay on the desktop window.
        self.driver.ask("foreground", self.window)
        for x_window in Environment.session.xdotool("search", "--name", f"^{CAPTION}$").split():
            Environment.session.xdotool("windowfocus", "--sync", x_window)

    def press(self, *keys):
        """Keys for the main window."""
        self.give_keyboard_to_window()
        self.press_in_foreground(*keys)

    def press_in_foreground(self, *keys):
        for key in keys:
            Environment.session.xdotool("key", "--delay", KEY_DELAY_MS, key)
            time.sleep(PAUSE_AFTER_INPUT)

    def click_at(self, x, y):
        Environment.session.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(PAUSE_AFTER_INPUT)

    def click_control(self, control):
        self.give_keyboard_to_window()
        placed = self.controls_by_id()[control]
        self.click_at(placed["screen_cx"], placed["screen_cy"])

    def eventually(self, read, expected, timeout=SETTLE_TIMEOUT):
        """What `read` gives once it gives `expected`, or at the end of the wait:
        keys and clicks reach the program a little later than xdotool returns."""
        deadline = time.monotonic() + timeout
        value = read()
        while value != expected and time.monotonic() < deadline:
            time.sleep(POLL_INTERVAL)
            value = read()
        return value

    def focused_control(self):
        focus = self.driver.ask("focus", self.window)["focus"]
        return focus["id"] if focus else None

    def controls_by_id(self):
        return {control["id"]: control for control in self.driver.ask("controls", self.window)["controls"]}

    def checked_radio_buttons(self):
        return [radio for radio in RADIO_BUTTONS
                if self.driver.ask("checked", self.window, radio)["checked"]]

    # --- the window as it opens ---------------------------------------------

    def test_opens_one_window_with_every_control_of_the_template(self):
        self.assertEqual(len(self.windows), 1)
        self.assertEqual(self.windows[0]["class"], DIALOG_CLASS)
        own_windows = self.driver.ask("process_windows", self.window)["windows"]
        self.assertEqual([window["hwnd"] for window in own_windows], [self.window])
        controls = self.driver.ask("controls", self.window)["controls"]
        self.assertEqual(len(controls), len(CONTROLS))
        units_x, units_y = Environment.base_units
        for control, expected in zip(controls, CONTROLS):
            identifier, class_name, text, style, x, y, w, h = expected
            with self.subTest(control=text or identifier):
                self.assertEqual(control["id"] & 0xFFFF, identifier)
                self.assertEqual(control["class"].lower(), class_name.lower())
                self.assertEqual(control["text"], text)
                if class_name == "Edit":
                    # The dialog manager turns an edit's border into a sunken edge.
                    self.assertTrue(control["exstyle"] & WS_EX_CLIENTEDGE)
                    self.assertEqual(control["style"] & STYLE_MASK, style & ~WS_BORDER)
                else:
                    self.assertEqual(control["style"] & STYLE_MASK, style)
                placed = (control["x"], control["y"], control["w"], control["h"])
                self.assertEqual(placed, (mul_div(x, units_x, 4), mul_div(y, units_y, 8),
                                          mul_div(w, units_x, 4), mul_div(h, units_y, 8)))
        self.assertEqual(self.checked_radio_buttons(), [])

    def test_command_line_arguments_change_nothing(self):
        self.stop_program(self.process)
        self.start_program([windows_path(self.file("given.gba", rules.image_with_intro())), "/trim"])
        self.assertEqual(len(self.windows), 1)
        self.assertEqual((self.field_text(INPUT_FIELD), self.field_text(OUTPUT_FIELD)), ("", ""))
        self.assert_nothing_opens()
        self.assertEqual(self.read(self.file("given.gba")), rules.image_with_intro())

    def test_enter_on_the_focused_remove_intro_button_reports_the_empty_fields(self):
        self.assertEqual(self.focused_control(), REMOVE_INTRO)
        # Tab away and back, as a person does, so the focused button is the one
        # that Enter clicks.
        self.press("Tab")
        self.assertEqual(self.eventually(self.focused_control, INPUT_FIELD), INPUT_FIELD)
        self.press("shift+Tab")
        self.assertEqual(self.eventually(self.focused_control, REMOVE_INTRO), REMOVE_INTRO)
        self.press("Return")
        caption, text, buttons = self.wait_message_box()
        self.assertEqual((caption, text, buttons), (REPORT_CAPTION, INVALID_INPUT, ["OK"]))
        self.press_in_foreground("Return")
        self.driver.ask("wait_gone", self.box, BOX_TIMEOUT_MS, wait_ms=BOX_TIMEOUT_MS)
        self.assertIsNone(self.process.poll())

    # --- what does nothing ----------------------------------------------------

    def test_escape_the_standard_commands_and_okay_leave_the_window_as_it_is(self):
        self.press("Escape")
        self.assert_nothing_opens()
        for command in (IDOK, IDCANCEL):
            self.driver.ask("command", self.window, command)
            self.assert_nothing_opens()
        self.driver.ask("click", self.window, EEPROM_OKAY)
        self.assert_nothing_opens()

    def test_radio_buttons_clear_each_other_when_clicked(self):
        for radio in RADIO_BUTTONS + RADIO_BUTTONS[:1]:
            with self.subTest(radio=radio):
                self.click_control(radio)
                self.assertEqual(self.eventually(self.checked_radio_buttons, [radio]), [radio])
        self.assertEqual(self.field_text(INPUT_FIELD), "")

    def test_a_person_types_both_paths_and_clicks_trim(self):
        sample = rules.plain_image_with_ff_tail()
        source = windows_path(self.file("typed.gba", sample))
        target = windows_path(self.file("typed-out.gba"))
        for field, path in ((INPUT_FIELD, source), (OUTPUT_FIELD, target)):
            self.click_control(field)
            Environment.session.xdotool("type", "--delay", TYPING_DELAY_MS, path)
            self.assertEqual(self.eventually(lambda: self.field_text(field), path), path)
        # Typing alone runs nothing.
        self.assert_nothing_opens()
        self.assertFalse(os.path.exists(self.file("typed-out.gba")))
        self.click_control(TRIM_FFS)
        caption, text, _ = self.wait_message_box()
        self.assertEqual((caption, text), (REPORT_CAPTION, "FF's trimmed successfully!"))
        self.press_in_foreground("Return")
        self.driver.ask("wait_gone", self.box, BOX_TIMEOUT_MS, wait_ms=BOX_TIMEOUT_MS)
        self.assertEqual(self.read(self.file("typed-out.gba")), rules.trim_ffs(sample))

    # --- the three operations on real files -------------------------------

    def run_operation_cases(self, in_place):
        samples = {
            "with intro": rules.image_with_intro(),
            "with erased tail": rules.plain_image_with_ff_tail(),
            "without intro or tail": rules.plain_image_without_tail(),
        }
        for button, (rule, done_text, refused_text) in OPERATIONS.items():
            for sample_name, sample in samples.items():
                with self.subTest(button=button, sample=sample_name):
                    name = f"{button}-{sample_name.replace(' ', '-')}"
                    source = self.file(f"{name}.gba", sample)
                    target = source if in_place else self.file(f"{name}-out.gba")
                    self.set_paths(windows_path(source), windows_path(target))
                    expected = rule(sample)
                    caption, text = self.click_and_read_box(button)
                    self.assertEqual(caption, REPORT_CAPTION)
                    self.assertEqual(text, refused_text if expected is None else done_text)
                    if expected is None and not in_place:
                        self.assertFalse(os.path.exists(target), "refused, yet written")
                    else:
                        self.assertEqual(self.read(target), sample if expected is None else expected)
                    if not in_place:
                        self.assertEqual(self.read(source), sample, "the input was changed")
                    # A command leaves both fields as they were.
                    self.assertEqual(self.field_text(INPUT_FIELD), windows_path(source))

    def test_each_button_writes_its_result_to_a_separate_file(self):
        self.run_operation_cases(in_place=False)

    def test_each_button_rewrites_the_file_in_place(self):
        self.run_operation_cases(in_place=True)

    def test_unreadable_input_and_overlong_path_are_reported_without_writing(self):
        missing = self.file("missing.gba")
        output = self.file("never-written.gba")
        self.set_paths(windows_path(missing), windows_path(output))
        for button in OPERATIONS:
            with self.subTest(button=button):
                self.assertEqual(self.click_and_read_box(button), (REPORT_CAPTION, INVALID_INPUT))
        overlong = windows_path(os.path.join(Environment.files, "x" * 300 + ".gba"))
        self.set_paths(overlong, windows_path(output))
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, "The file path is too long!"))
        self.assertFalse(os.path.exists(output))

    def test_the_multirom_record_lands_where_the_worked_example_puts_it(self):
        # Guards the rules above against sharing a mistake with the program.
        source = self.file("example.gba", rules.plain_image_with_ff_tail())
        target = self.file("example-out.gba")
        self.set_paths(windows_path(source), windows_path(target))
        self.click_and_read_box(MULTIROM_PATCH)
        patched = self.read(target)
        self.assertEqual(patched[0:4], bytes.fromhex("BB0000EA"))
        self.assertEqual(patched[0x2F4:0x314], rules.IWRAM_CLEAR_STUB)
        self.assertEqual(patched[0x314:0x318], bytes.fromhex("69FFFFEA"))
        self.assertEqual(patched[0x318:], b"\xff" * (0x400 - 0x318))

    def test_a_non_ascii_file_name_works_separately_and_in_place(self):
        sample = rules.plain_image_with_ff_tail()
        source = self.file("café.gba", sample)
        target = self.file("café trimmed.gba")
        self.set_paths(windows_path(source), windows_path(target))
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, "FF's trimmed successfully!"))
        self.assertEqual(self.read(target), rules.trim_ffs(sample))
        self.assertEqual(self.read(source), sample)
        self.set_paths(windows_path(source), windows_path(source))
        self.assertEqual(self.click_and_read_box(MULTIROM_PATCH),
                         (REPORT_CAPTION, "Multi-ROM patched successfully!"))
        self.assertEqual(self.read(source), rules.multirom_patch(sample))

    # --- the file dialogs ---------------------------------------------------

    def open_file_dialog(self, browse_button):
        self.driver.ask("click", self.window, browse_button)
        dialog = self.driver.ask("wait_owned", self.window, BOX_TIMEOUT_MS, FILE_NAME_FIELD,
                                 wait_ms=BOX_TIMEOUT_MS)
        self.assertEqual(dialog["window"]["text"], FILE_DIALOG_TITLE)
        shown_texts = [control["text"] for control in dialog["controls"] if control["visible"]]
        self.assertIn(FILE_FILTER_NAME, shown_texts)
        return dialog["window"]["hwnd"]

    def test_browse_fills_each_field_from_the_file_dialog(self):
        for browse_button, field in ((BROWSE_INPUT, INPUT_FIELD), (BROWSE_OUTPUT, OUTPUT_FIELD)):
            with self.subTest(button=browse_button):
                chosen = windows_path(self.file(f"chosen-{field}.gba", rules.image_with_intro()))
                dialog = self.open_file_dialog(browse_button)
                self.driver.ask("set_text", dialog, FILE_NAME_FIELD, chosen)
                self.driver.ask("click", dialog, IDOK)
                self.driver.ask("wait_gone", dialog, BOX_TIMEOUT_MS, wait_ms=BOX_TIMEOUT_MS)
                self.assertEqual(self.field_text(field), chosen)

    def test_cancelling_a_file_dialog_reports_error_and_keeps_the_field(self):
        for browse_button, field in ((BROWSE_INPUT, INPUT_FIELD), (BROWSE_OUTPUT, OUTPUT_FIELD)):
            with self.subTest(button=browse_button):
                self.driver.ask("set_text", self.window, field, "kept.gba")
                dialog = self.open_file_dialog(browse_button)
                self.driver.ask("click", dialog, IDCANCEL)
                self.driver.ask("wait_gone", dialog, BOX_TIMEOUT_MS, wait_ms=BOX_TIMEOUT_MS)
                caption, text, buttons = self.wait_message_box()
                self.assertEqual((caption, text, buttons), ("Error", "Error!", ["OK"]))
                self.dismiss_box()
                self.assertEqual(self.field_text(field), "kept.gba")

    # --- names and files as Windows has them ------------------------------

    def test_a_lookalike_name_is_a_file_of_its_own(self):
        sample = rules.plain_image_with_ff_tail()
        source = self.file("game.gba", sample)
        result = self.file("Result.gba", b"unrelated")
        self.set_paths(windows_path(source), windows_path(self.file(FULL_WIDTH_RESULT)))
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
        self.assertEqual(self.read(self.file(FULL_WIDTH_RESULT)), rules.trim_ffs(sample))
        self.assertEqual(self.read(result), b"unrelated")
        macron = windows_path(self.file(MACRON_NAME, sample))
        plain = self.file("Pokemon.gba", sample)
        self.set_paths(macron, macron)
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
        self.assertEqual(self.read(self.file(MACRON_NAME)), rules.trim_ffs(sample))
        self.assertEqual(self.read(plain), sample)

    def test_japanese_and_chinese_names_typed_separately_and_in_place(self):
        sample = rules.plain_image_with_ff_tail()
        for source_name, target_name in EAST_ASIAN_NAMES:
            with self.subTest(name=source_name):
                source = self.file(source_name, sample)
                target = self.file(target_name)
                self.type_into(INPUT_FIELD, windows_path(source))
                self.type_into(OUTPUT_FIELD, windows_path(target))
                self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
                self.assertEqual(self.read(target), rules.trim_ffs(sample))
                self.assertEqual(self.read(source), sample)
                self.type_into(OUTPUT_FIELD, windows_path(source))
                self.assertEqual(self.click_and_read_box(MULTIROM_PATCH), (REPORT_CAPTION, MULTIROM_DONE))
                self.assertEqual(self.read(source), rules.multirom_patch(sample))

    def test_japanese_and_chinese_names_chosen_through_browse(self):
        sample = rules.plain_image_with_ff_tail()
        for source_name, target_name in EAST_ASIAN_NAMES:
            with self.subTest(name=source_name):
                source = self.file(source_name, sample)
                target = self.file(target_name, b"older")
                self.browse_into(BROWSE_INPUT, INPUT_FIELD, windows_path(source))
                self.browse_into(BROWSE_OUTPUT, OUTPUT_FIELD, windows_path(target))
                self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
                self.assertEqual(self.read(target), rules.trim_ffs(sample))
                self.browse_into(BROWSE_OUTPUT, OUTPUT_FIELD, windows_path(source))
                self.assertEqual(self.click_and_read_box(MULTIROM_PATCH), (REPORT_CAPTION, MULTIROM_DONE))
                self.assertEqual(self.read(source), rules.multirom_patch(sample))

    def test_long_folders_up_to_the_255_byte_limit(self):
        sample = rules.plain_image_with_ff_tail()
        source = windows_path(self.file("game.gba", sample))
        for folder_length in (248, 250):
            with self.subTest(folder=folder_length):
                folder, posix_folder = self.folder_of_length(folder_length)
                name = "o" * (LONGEST_PATH - folder_length - 1)
                output = folder + "\\" + name
                self.assertEqual(len(output.encode()), LONGEST_PATH)
                self.set_paths(source, output)
                self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
                self.assertEqual(self.read(os.path.join(posix_folder, name)), rules.trim_ffs(sample))
                self.file(os.path.join(posix_folder, name), sample)
                self.set_paths(output, output)
                self.assertEqual(self.click_and_read_box(MULTIROM_PATCH), (REPORT_CAPTION, MULTIROM_DONE))
                self.assertEqual(self.read(os.path.join(posix_folder, name)), rules.multirom_patch(sample))

    def test_a_read_only_output_is_refused_and_stays_as_it_was(self):
        # Wine shows a file without write permission as read-only.
        sample = rules.plain_image_with_ff_tail()
        source = self.file("game.gba", sample)
        locked = self.file("locked.gba", sample)
        os.chmod(locked, 0o444)
        self.assertIn("R", self.attributes(locked))
        for paths in ((source, locked), (locked, locked)):
            with self.subTest(separate=paths[0] != paths[1]):
                self.set_paths(windows_path(paths[0]), windows_path(paths[1]))
                self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, NOT_WRITTEN))
                self.assertEqual(self.read(locked), sample)
                self.assertEqual(stat.S_IMODE(os.stat(locked).st_mode), 0o444)

    def test_a_hidden_output_stays_hidden(self):
        sample = rules.plain_image_with_ff_tail()
        source = self.file("game.gba", sample)
        hidden = self.file("hidden.gba", b"older")
        Environment.session.wine(["attrib", "+h", windows_path(hidden)])
        self.assertIn("H", self.attributes(hidden))
        self.set_paths(windows_path(source), windows_path(hidden))
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
        self.assertEqual(self.read(hidden), rules.trim_ffs(sample))
        self.assertIn("H", self.attributes(hidden))

    def test_a_drive_relative_path_beside_a_locked_drive_root(self):
        sample = rules.plain_image_with_ff_tail()
        self.file("game.gba", sample)
        self.set_paths("Z:game.gba", "Z:game.gba")
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
        self.assertEqual(self.read(self.file("game.gba")), rules.trim_ffs(sample))
        # Drive Y: of the test's own, whose root takes no new file, as a normal
        # user's system drive on Windows; the program runs in Y:\games.
        root = self.file("drive-y")
        games = os.path.join(root, "games")
        os.makedirs(games)
        self.file(os.path.join(games, "game.gba"), sample)
        drive = os.path.join(Environment.session.prefix, "dosdevices", "y:")
        os.symlink(root, drive)
        self.addCleanup(os.remove, drive)
        self.assertTrue(set_immutable(root, True), "chattr +i locks the drive's root")
        self.addCleanup(set_immutable, root, False)
        self.stop_program(self.process)
        self.start_program(cwd=games)
        self.set_paths("Y:game.gba", "Y:game.gba")
        self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, TRIMMED))
        self.assertEqual(self.read(os.path.join(games, "game.gba")), rules.trim_ffs(sample))

    def test_without_its_manifest_the_window_refuses_lookalikes(self):
        # The copy runs in code page 1252, as on Windows before 10 1903.
        copy = os.path.join(os.path.dirname(Environment.files), "cartpatch-without-manifest.exe")
        hide_manifest(Environment.program, copy)
        self.stop_program(self.process)
        self.start_program(program=copy)
        sample = rules.plain_image_with_ff_tail()
        source = self.file("game.gba", sample)
        lookalikes = {name: self.file(name, b"unrelated") for name in ("Result.gba", "Pokemon.gba")}
        cases = [(source, self.file(FULL_WIDTH_RESULT)),
                 (self.file(MACRON_NAME, sample), self.file(MACRON_NAME)),
                 (self.file(EAST_ASIAN_NAMES[0][0], sample), self.file(EAST_ASIAN_NAMES[0][0]))]
        for input_path, output_path in cases:
            with self.subTest(output=output_path):
                self.set_paths(windows_path(input_path), windows_path(output_path))
                self.assertEqual(self.click_and_read_box(TRIM_FFS), (REPORT_CAPTION, NOT_EXACT))
                self.assertEqual(self.read(input_path), sample)
        self.assertFalse(os.path.exists(self.file(FULL_WIDTH_RESULT)))
        for path in lookalikes.values():
            self.assertEqual(self.read(path), b"unrelated")

    # --- the end ------------------------------------------------------------

    def assert_exits_with_code_0(self):
        self.assertEqual(self.process.wait(timeout=EXIT_TIMEOUT), 0)
        self.assertEqual(self.driver.ask("windows", CAPTION)["windows"], [])

    def test_clicking_the_close_box_ends_the_program_with_exit_code_0(self):
        point = self.driver.ask("close_box", self.window)
        self.click_at(point["x"], point["y"])
        self.assert_exits_with_code_0()

    def test_alt_f4_ends_the_program_with_exit_code_0(self):
        self.press("alt+F4")
        self.assert_exits_with_code_0()


def set_immutable(folder, immutable):
    """Makes `folder` a place where not even root can create a file."""
    return subprocess.run(["chattr", "+i" if immutable else "-i", folder], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="cartpatch.exe")
    parser.add_argument("--driver", required=True, help="the driver program")
    parser.add_argument("--work", required=True, help="a folder for the Wine prefix and the files")
    return parser.parse_args()


def stop_after(seconds):
    def overrun(_signal_number, _frame):
        raise HarnessError(f"the end-to-end tests ran longer than {seconds} s")
    signal.signal(signal.SIGALRM, overrun)
    signal.alarm(seconds)


def main():
    arguments = parse_arguments()
    install_stop_on_signals()
    stop_after(WHOLE_RUN_TIMEOUT)
    os.makedirs(arguments.work, exist_ok=True)
    Environment.program = os.path.abspath(arguments.program)
    Environment.files = os.path.join(os.path.abspath(arguments.work), "files")
    try:
        Environment.display = XDisplay(arguments.work)
        print(f"X display {Environment.display.name}", flush=True)
        Environment.session = WineSession(os.path.abspath(arguments.work), Environment.display)
        Environment.driver = Driver(Environment.session, os.path.abspath(arguments.driver))
        units = Environment.driver.ask("base_units", *TEMPLATE_FONT)
        Environment.base_units = (units["x"], units["y"])
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        failed = len({test.id() for test, _ in result.failures + result.errors})
        print(f"cartpatch end to end: {result.testsRun - failed} of {result.testsRun} tests passed", flush=True)
        return 0 if result.wasSuccessful() else 1
    finally:
        signal.alarm(0)
        stop_harness(Environment.driver, Environment.session, Environment.display)


if __name__ == "__main__":
    sys.exit(main())
