/*
 * Builds the shared test files: each cartridge starts from plain_cartridge and gets a header that
 * passes the 0x96 and complement checks. The edited kinds come from running the in-memory
 * operations over a fresh plain image.
 */
#include "cli_images.h"

#include <cstring>

#include "rom_operations.h"

namespace {

// 8 + 4 * 0x3F = 0x104
constexpr std::uint8_t INTRO_ENTRY_OFFSET = 0x3F;
constexpr std::size_t SAVE_FILE_SIZE = 0x10000;
// 18 bytes, sizeof less the null, fill 0xA0 to 0xB1 and stop just before the fixed byte.
constexpr char HEADER_TEXT[] = "CARTPATCHTSTACPE01";  // title, game code, maker
constexpr std::size_t TITLE_OFFSET = 0xA0;
constexpr std::size_t FIXED_VALUE_OFFSET = 0xB2;
constexpr std::size_t VERSION_OFFSET = 0xBC;
constexpr std::size_t COMPLEMENT_OFFSET = 0xBD;

Bytes with_header(Bytes bytes)
{
    std::memcpy(&bytes[TITLE_OFFSET], HEADER_TEXT, sizeof HEADER_TEXT - 1);
    bytes[FIXED_VALUE_OFFSET] = 0x96;
    for (std::size_t at = FIXED_VALUE_OFFSET + 1; at < VERSION_OFFSET; ++at) {
        bytes[at] = 0;
    }
    bytes[VERSION_OFFSET] = 1;
    unsigned sum = 0;
    for (std::size_t at = TITLE_OFFSET; at < COMPLEMENT_OFFSET; ++at) {
        sum += bytes[at];
    }
    // Makes bytes 0xA0 to 0xBD plus 0x19 add up to a multiple of 256.
    bytes[COMPLEMENT_OFFSET] = static_cast<std::uint8_t>(0u - sum - 0x19);
    return bytes;
}

Bytes edited(const Bytes& bytes, ImageResult (*edit)(RomImage&))
{
    RomImage image = image_of(bytes);
    edit(image);
    return image.bytes;
}

}  // namespace

Bytes plain_image()
{
    return with_header(plain_cartridge(SMALL_IMAGE_SIZE, SMALL_IMAGE_DATA_END));
}

Bytes intro_image()
{
    Bytes bytes = plain_image();
    bytes[0] = INTRO_ENTRY_OFFSET;
    return bytes;
}

Bytes patched_image()
{
    return edited(plain_image(), multirom_patch_image);
}

Bytes full_image()
{
    return with_header(plain_cartridge(SMALL_IMAGE_SIZE, SMALL_IMAGE_SIZE));
}

Bytes trimmed_image()
{
    return edited(plain_image(), trim_ffs_in_image);
}

Bytes save_file()
{
    return Bytes(SAVE_FILE_SIZE, 0xFF);
}

Bytes text_file()
{
    // Eight copies of this 35-byte line give 280 bytes, so offset 0xB2 exists and holds a letter,
    // not 0x96.
    const std::string line = "Notes on the games in this folder.\n";
    Bytes bytes;
    for (int copy = 0; copy < 8; ++copy) {
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
}
