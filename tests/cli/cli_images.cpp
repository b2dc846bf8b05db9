#include "cli_images.h"

#include "rom_operations.h"

namespace {

// 8 + 4 * 0x3F = 0x104
constexpr std::uint8_t INTRO_ENTRY_OFFSET = 0x3F;

}  // namespace

Bytes plain_image()
{
    return plain_cartridge(SMALL_IMAGE_SIZE, SMALL_IMAGE_DATA_END);
}

Bytes intro_image()
{
    Bytes bytes = plain_image();
    bytes[0] = INTRO_ENTRY_OFFSET;
    return bytes;
}

Bytes patched_image()
{
    RomImage image = image_of(plain_image());
    multirom_patch_image(image);
    return image.bytes;
}

Bytes full_image()
{
    return plain_cartridge(SMALL_IMAGE_SIZE, SMALL_IMAGE_SIZE);
}
