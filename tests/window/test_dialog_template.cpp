// Compiles the resource script with the Windows resource compiler (at build
// time) and reads the dialog template back from the compiled bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// In compiled resources a 0xFFFF word in place of a name means the next word is a number; name()
// turns such a pair into "#number" text, so numbered and named entries compare as strings.
constexpr std::uint16_t ORDINAL_MARK = 0xFFFF;
constexpr std::uint16_t DIALOG_RESOURCE_TYPE = 5;
constexpr std::uint16_t MAIN_DIALOG_ID = 101;
constexpr std::uint16_t ENGLISH_US = 0x0409;
// The class words that follow ORDINAL_MARK in a control entry; atom() renders them as "#128",
// "#129" and "#130".
constexpr std::uint16_t BUTTON_ATOM = 0x0080;
constexpr std::uint16_t EDIT_ATOM = 0x0081;
constexpr std::uint16_t STATIC_ATOM = 0x0082;

// Reads little-endian words and strings from a compiled resource file.
class Reader {
public:
    // Keeps a reference to the bytes, so they must outlive the Reader; every position counts from
    // the first of them.
    explicit Reader(const Bytes& bytes) : bytes_(bytes), end_(bytes.size()) {}

    bool at_end() const { return at_ >= end_; }
    std::size_t position() const { return at_; }

    // Low byte first: the bytes 0x34, 0x12 give 0x1234. need(2) throws before reading, so a
    // truncated file fails with "template ends early" instead of reading out of range.
    std::uint16_t u16()
    {
        need(2);
        const auto value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }

    std::uint32_t u32()
    {
        // The low word goes into a local first because the order in which the operands of `|` are
        // evaluated is not fixed; reading both in one expression could swap the halves.
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }

    // A NUL-terminated UTF-16 string of plain ASCII characters.
    std::string text()
    {
        std::string result;
        // Reads words up to and including the terminating 0, so an empty string is one 0 word and
        // gives "". Any unit from 0x80 up throws, so only ASCII text is ever compared.
        for (std::uint16_t unit = u16(); unit != 0; unit = u16()) {
            if (unit >= 0x80) {
                throw std::runtime_error("non-ASCII character in a template string");
            }
            result += static_cast<char>(unit);
        }
        return result;
    }

    // A name or class: an ordinal after 0xFFFF, empty as a single 0, or text.
    std::string name()
    {
        const std::size_t start = at_;
        const std::uint16_t first = u16();
        if (first == ORDINAL_MARK) {
            return "#" + std::to_string(u16());
        }
        // Not an ordinal: rewind so text() rereads that first word as a character, or as the
        // terminator of an empty name.
        at_ = start;
        return text();
    }

    void seek(std::size_t at) { at_ = at; }
    // Rounds up to a multiple of 4: position 13 becomes 16, and 16 stays 16.
    void align_to_dword() { at_ = (at_ + 3) & ~std::size_t{3}; }
    // Unlike seek(), skip() checks the bound, so a count running past the end throws.
    void skip(std::size_t count)
    {
        need(count);
        at_ += count;
    }

private:
    void need(std::size_t count) const
    {
        if (at_ + count > end_) {
            throw std::runtime_error("template ends early");
        }
    }

    const Bytes& bytes_;
    std::size_t at_ = 0;
    std::size_t end_;
};

struct Resource {
    std::string type;
    std::string name;
    std::uint16_t language;
    Bytes data;
};

// Every resource in a compiled .res file, without the empty first entry that
// only marks the file's format.
std::vector<Resource> read_resources(const Bytes& file)
{
    std::vector<Resource> resources;
    Reader reader(file);
    while (!reader.at_end()) {
        // header_size counts from the start of the header, size words included, so the data begins
        // at header_start + header_size however long the names were.
        const std::size_t header_start = reader.position();
        const std::uint32_t data_size = reader.u32();
        const std::uint32_t header_size = reader.u32();
        Resource resource;
        resource.type = reader.name();
        resource.name = reader.name();
        // The fields after the names start on a 4-byte boundary.
        reader.align_to_dword();
        // The header fields after the language are never read; the jump to data_start passes over
        // them.
        reader.skip(4 + 2);  // data version, memory flags
        resource.language = reader.u16();
        const std::size_t data_start = header_start + header_size;
        // Checked before copying, so an oversized data_size throws instead of copying past the
        // file's end.
        if (data_start + data_size > file.size()) {
            throw std::runtime_error("resource data runs past the end of the file");
        }
        resource.data.assign(file.begin() + static_cast<std::ptrdiff_t>(data_start),
                             file.begin() + static_cast<std::ptrdiff_t>(data_start + data_size));
        // The next header starts after the data, rounded up: data starting at 32 with 10 bytes
        // leads to 42, then to 44.
        reader.seek(data_start + data_size);
        reader.align_to_dword();
        // The test is on fields, not position: any entry with type #0, name #0 and no data is
        // dropped wherever it appears.
        if (!(resource.type == "#0" && resource.name == "#0" && data_size == 0)) {
            resources.push_back(resource);
        }
    }
    return resources;
}

// Fields in the order a control entry stores them; extra_bytes counts the creation data after the
// text.
struct Control {
    std::uint32_t style;
    std::uint32_t extended_style;
    std::int16_t x, y, width, height;
    std::uint16_t id;
    std::string window_class;
    std::string text;
    std::uint16_t extra_bytes;
};

bool operator==(const Control& a, const Control& b)
{
    return a.style == b.style && a.extended_style == b.extended_style && a.x == b.x && a.y == b.y &&
           a.width == b.width && a.height == b.height && a.id == b.id && a.window_class == b.window_class &&
           a.text == b.text && a.extra_bytes == b.extra_bytes;
}

std::ostream& operator<<(std::ostream& out, const Control& c)
{
    // std::dec restores decimal after the styles, so the coordinates and the rest of gtest's
    // message do not print in hex.
    return out << "{id " << c.id << ", class " << c.window_class << ", \"" << c.text << "\", style 0x" << std::hex
               << c.style << ", ex 0x" << c.extended_style << std::dec << ", " << c.x << "," << c.y << " " << c.width
               << "x" << c.height << ", extra " << c.extra_bytes << "}";
}

struct DialogTemplate {
    std::uint32_t style;
    std::uint32_t extended_style;
    std::int16_t x, y, width, height;
    std::string menu;
    std::string window_class;
    std::string caption;
    std::uint16_t font_points;
    std::string font;
    std::vector<Control> controls;
};

// Reads a classic template: the header with the control count, then its strings, then that many
// controls.
DialogTemplate read_dialog(const Bytes& data)
{
    Reader reader(data);
    DialogTemplate dialog;
    dialog.style = reader.u32();
    dialog.extended_style = reader.u32();
    const std::uint16_t count = reader.u16();
    dialog.x = static_cast<std::int16_t>(reader.u16());
    dialog.y = static_cast<std::int16_t>(reader.u16());
    dialog.width = static_cast<std::int16_t>(reader.u16());
    dialog.height = static_cast<std::int16_t>(reader.u16());
    dialog.menu = reader.name();
    dialog.window_class = reader.name();
    dialog.caption = reader.text();
    dialog.font_points = reader.u16();
    dialog.font = reader.text();
    for (std::uint16_t i = 0; i < count; ++i) {
        // Each control entry starts on a 4-byte boundary, counted from the start of the resource
        // data, where this Reader begins at 0.
        reader.align_to_dword();
        Control control{};
        control.style = reader.u32();
        control.extended_style = reader.u32();
        control.x = static_cast<std::int16_t>(reader.u16());
        control.y = static_cast<std::int16_t>(reader.u16());
        control.width = static_cast<std::int16_t>(reader.u16());
        control.height = static_cast<std::int16_t>(reader.u16());
        control.id = reader.u16();
        control.window_class = reader.name();
        // Read with name(), since a control's text may also be stored as an ordinal.
        control.text = reader.name();
        control.extra_bytes = reader.u16();
        // Skips the creation data so the next entry is aligned from this one's true end.
        reader.skip(control.extra_bytes);
        dialog.controls.push_back(control);
    }
    return dialog;
}

// Formats a number the way name() formats an ordinal: atom(0x80) gives "#128".
std::string atom(std::uint16_t value)
{
    return "#" + std::to_string(value);
}

// Style words compared exactly as the compiled file stores them, named by the controls that carry
// each.
constexpr std::uint32_t GROUP_BOX = 0x50000007;
constexpr std::uint32_t PUSH_BUTTON = 0x50010000;
constexpr std::uint32_t LABEL = 0x50020000;
constexpr std::uint32_t PATH_FIELD = 0x50810080;
constexpr std::uint32_t RADIO_BUTTON = 0x50000009;
// The id stored for the group boxes and labels in the table below.
constexpr std::uint16_t UNADDRESSED = 0xFFFF;

// In the order the template stores them, not top to bottom on screen: the Intros group at y 55
// comes before the Files group at y 7. Texts must match exactly, trailing spaces included.
const std::vector<Control> EXPECTED_CONTROLS = {
    {GROUP_BOX, 0, 7, 55, 256, 41, UNADDRESSED, atom(BUTTON_ATOM), "Intros ", 0},
    {PUSH_BUTTON, 0, 81, 69, 111, 17, 1004, atom(BUTTON_ATOM), "Automatically Remove Intro", 0},
    {GROUP_BOX, 0, 7, 7, 256, 43, UNADDRESSED, atom(BUTTON_ATOM), "Files", 0},
    {LABEL, 0, 26, 18, 34, 8, UNADDRESSED, atom(STATIC_ATOM), "Input File: ", 0},
    {PATH_FIELD, 0, 63, 16, 134, 12, 1005, atom(EDIT_ATOM), "", 0},
    {PUSH_BUTTON, 0, 203, 15, 50, 14, 1006, atom(BUTTON_ATOM), "Browse", 0},
    {LABEL, 0, 21, 35, 36, 8, UNADDRESSED, atom(STATIC_ATOM), "Output File: ", 0},
    {PATH_FIELD, 0, 63, 33, 134, 12, 1007, atom(EDIT_ATOM), "", 0},
    {PUSH_BUTTON, 0, 203, 32, 50, 14, 1008, atom(BUTTON_ATOM), "Browse", 0},
    {GROUP_BOX, 0, 7, 104, 256, 68, UNADDRESSED, atom(BUTTON_ATOM), "EEPROM", 0},
    {RADIO_BUTTON, 0, 77, 115, 125, 10, 1009, atom(BUTTON_ATOM), "Automatic EEPROM size detection", 0},
    {RADIO_BUTTON, 0, 77, 125, 61, 10, 1010, atom(BUTTON_ATOM), "4kb EEPROM", 0},
    {RADIO_BUTTON, 0, 77, 135, 65, 10, 1011, atom(BUTTON_ATOM), "64kb EEPROM", 0},
    {PUSH_BUTTON, 0, 81, 149, 111, 17, 1012, atom(BUTTON_ATOM), "Okay", 0},
    {GROUP_BOX, 0, 7, 182, 256, 43, UNADDRESSED, atom(BUTTON_ATOM), "Trim FF's", 0},
    {PUSH_BUTTON, 0, 82, 197, 110, 17, 1013, atom(BUTTON_ATOM), "Automatically Trim FF's", 0},
    {GROUP_BOX, 0, 7, 236, 256, 43, UNADDRESSED, atom(BUTTON_ATOM), "Multi-ROM Patch", 0},
    {PUSH_BUTTON, 0, 82, 252, 110, 17, 1014, atom(BUTTON_ATOM), "Automatically Multi-ROM patch", 0},
};

class CompiledTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty CARTPATCH_DIALOG_RES path means no compiled file exists, so each test skips
        // instead of failing.
        if (std::string(CARTPATCH_DIALOG_RES).empty()) {
            GTEST_SKIP() << "i686-w64-mingw32-windres was not found, so the resource script was not compiled";
        }
        resources = read_resources(read_bytes(CARTPATCH_DIALOG_RES));
    }

    std::vector<Resource> resources;
};

TEST_F(CompiledTemplate, TheMainDialogInEnglishIsTheOnlyResource)
{
    // Asserted before indexing, so an empty file stops the test instead of reading resources[0]
    // out of range.
    ASSERT_EQ(resources.size(), 1u);
    // A dialog resource, number 101: "#5" and "#101".
    EXPECT_EQ(resources[0].type, atom(DIALOG_RESOURCE_TYPE));
    EXPECT_EQ(resources[0].name, atom(MAIN_DIALOG_ID));
    EXPECT_EQ(resources[0].language, ENGLISH_US);
}

TEST_F(CompiledTemplate, TheDialogHasItsStyleCaptionFontAndPlace)
{
    ASSERT_EQ(resources.size(), 1u);
    const DialogTemplate dialog = read_dialog(resources[0].data);
    EXPECT_EQ(dialog.style, 0x10CE0040u);
    EXPECT_EQ(dialog.extended_style, 0u);
    EXPECT_EQ(dialog.x, 100);
    EXPECT_EQ(dialog.y, 100);
    EXPECT_EQ(dialog.width, 270);
    EXPECT_EQ(dialog.height, 286);
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.window_class, "");
    EXPECT_EQ(dialog.caption, "Tamsel, Trim FF's, EEPROM patcher by Orvand");
    EXPECT_EQ(dialog.font_points, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");
}

TEST_F(CompiledTemplate, EveryControlIsInTemplateOrderWithItsExactFields)
{
    ASSERT_EQ(resources.size(), 1u);
    const DialogTemplate dialog = read_dialog(resources[0].data);
    // Asserted first so the loop never indexes past the controls actually read; the message
    // numbers controls from 1.
    ASSERT_EQ(dialog.controls.size(), EXPECTED_CONTROLS.size());
    for (std::size_t i = 0; i < EXPECTED_CONTROLS.size(); ++i) {
        EXPECT_EQ(dialog.controls[i], EXPECTED_CONTROLS[i]) << "control " << i + 1;
    }
}

}  // namespace
