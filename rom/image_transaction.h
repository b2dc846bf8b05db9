// The one procedure every image operation runs around its own work: load the
// input whole, let the operation examine and change the bytes, and write the
// whole image to the output without ever leaving a damaged file behind.
#pragma once

#include <cstdint>
#include <functional>

#include "rom_image.h"

enum ImageResult : std::int32_t {
    IMAGE_DONE = 0,          // the whole changed image was written
    IMAGE_BAD_INPUT = 1,     // the input cannot be opened for reading
    IMAGE_REFUSED = 2,       // nothing to do, or no room to do it
    IMAGE_READ_FAILED = 3,   // opened, but could not be read whole into memory
    IMAGE_WRITE_FAILED = 4,  // the output could not be written; it is as it was
};

constexpr int IMAGE_RESULT_COUNT = 5;

// An operation's own step: change the image and return IMAGE_DONE, or leave it
// and return IMAGE_REFUSED. It never changes the image's size.
using ImageEdit = std::function<ImageResult(RomImage&)>;

// Reads the whole file at `path` into `image`.
// IMAGE_DONE, IMAGE_BAD_INPUT (missing, unopenable or a directory) or
// IMAGE_READ_FAILED (2 GiB or more, out of memory, short read).
ImageResult load_image(const char* path, RomImage& image);

// Replaces the file at `path` with the image in one step: a temporary file in
// the same folder is written whole and then renamed over the path, so the path
// holds either its old bytes or the new ones. IMAGE_DONE or IMAGE_WRITE_FAILED.
ImageResult save_image(const char* path, const RomImage& image);

// Loads `input_path`, applies `edit`, and saves the result to `output_path`,
// which may be the same path (in place). The input is only ever read, and
// nothing at all is written when loading fails or the edit refuses.
ImageResult run_image_transaction(const char* input_path, const char* output_path, const ImageEdit& edit);
