// The one procedure every image operation runs around its own work: load the
// input whole, let the operation examine and change the bytes, and write the
// whole image to the output without ever leaving a damaged file behind.
#pragma once

#include <cstdint>
#include <functional>

#include "image_failure.h"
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

// Every function below that takes an ImageFailure* fills it, when it is not
// null, with the reason for IMAGE_BAD_INPUT, IMAGE_READ_FAILED and
// IMAGE_WRITE_FAILED, and clears it otherwise.

// Reads the whole file at `path` into `image`.
// IMAGE_DONE, IMAGE_BAD_INPUT (missing, unopenable, a folder, FIFO, device or
// socket) or IMAGE_READ_FAILED (2 GiB or more, out of memory, short read).
ImageResult load_image(const char* path, RomImage& image, ImageFailure* failure = nullptr);

// IMAGE_DONE when a file of `size` bytes fits the signed 32-bit offsets images
// use, IMAGE_READ_FAILED (FAILURE_TOO_LARGE) when it is 2 GiB or more.
ImageResult check_image_size(std::int64_t size, ImageFailure* failure = nullptr);

// Replaces the file at `path` with the image in one step: a temporary file in
// the same folder is written whole and then renamed over the path, so the path
// holds either its old bytes or the new ones. IMAGE_DONE or IMAGE_WRITE_FAILED.
ImageResult save_image(const char* path, const RomImage& image, ImageFailure* failure = nullptr);

// What a transaction may do besides its edit.
struct TransactionOptions {
    // When the output already exists, keep its old file under this name too,
    // made in the same step as the replacement.
    const char* backup_path = nullptr;
};

// Loads `input_path`, applies `edit`, and saves the result to `output_path`,
// which may name the input itself, by the same or another spelling (in place).
// The input is only ever read, and nothing at all is written when loading
// fails or the edit refuses.
// In place, the file is held under cartpatch's edit lock from before it is
// read until after it is replaced, so two cartpatch runs on one file take
// turns; and if another program changed the file meanwhile, nothing is
// replaced and the result is IMAGE_WRITE_FAILED (FAILURE_FILE_CHANGED).
ImageResult run_image_transaction(const char* input_path, const char* output_path, const ImageEdit& edit,
                                  ImageFailure* failure = nullptr, const TransactionOptions& options = {});
