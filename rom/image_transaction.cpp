/*
 * Carries an image through open, whole read, edit and one-step write, reporting why a step failed
 * through an optional ImageFailure. run_image_transaction keeps the input open and locked while it
 * decides whether the output is that same file. It then ends reading, runs the edit, and writes
 * only if the edit returned IMAGE_DONE. In place, the write is given the input's recorded state,
 * so the replacement can refuse a file changed since it was read.
 */
#include "image_transaction.h"

#include <climits>
#include <new>

#include "file_access.h"

namespace {

// Every failure report passes through here, so a null `failure` simply drops the detail.
void report(ImageFailure* failure, const ImageFailure& detail)
{
    if (failure != nullptr) {
        *failure = detail;
    }
}

ImageResult open_input(const char* path, bool lock_for_edit, InputFile& input, ImageFailure* failure)
{
    ImageFailure detail;
    if (path == nullptr || !open_input_file(path, lock_for_edit, input, detail)) {
        report(failure, detail);
        return IMAGE_BAD_INPUT;
    }
    return IMAGE_DONE;
}

// Reads the open input whole, at the size it had when it was opened.
ImageResult read_whole_input(InputFile& input, RomImage& image, ImageFailure* failure)
{
    const ImageResult sized = check_image_size(input.state.size, failure);
    if (sized != IMAGE_DONE) {
        return sized;
    }
    try {
        // The buffer is allocated before any read, so a size the memory cannot hold fails as
        // FAILURE_OUT_OF_MEMORY. A throw happens before the swap and leaves image.bytes as it was.
        ImageBytes zero_filled(static_cast<std::size_t>(input.state.size));
        image.bytes.swap(zero_filled);
    } catch (const std::bad_alloc&) {
        report(failure, failure_of(FAILURE_OUT_OF_MEMORY));
        return IMAGE_READ_FAILED;
    }
    ImageFailure detail;
    if (!read_input_at(input, 0, image.bytes.data(), image.bytes.size(), detail)) {
        // On a failed or short read the image is emptied, so a caller never keeps a half-filled
        // buffer.
        ImageBytes().swap(image.bytes);
        report(failure, detail);
        return IMAGE_READ_FAILED;
    }
    return IMAGE_DONE;
}

ImageResult load_open_input(const char* path, bool lock_for_edit, InputFile& input, RomImage& image,
                            ImageFailure* failure)
{
    // Cleared first, so that a successful load leaves the caller's failure at FAILURE_NONE.
    report(failure, ImageFailure{});
    const ImageResult opened = open_input(path, lock_for_edit, input, failure);
    return opened == IMAGE_DONE ? read_whole_input(input, image, failure) : opened;
}

// Whether `output_path` names the very file that was read, by any spelling.
bool names_the_input(const char* output_path, const InputFile& input)
{
    FileState output;
    return file_state_at(output_path, output) && is_same_file(output, input.state);
}

ImageResult write_output(const char* path, const RomImage& image, const ReplaceOptions& options,
                         ImageFailure* failure)
{
    ImageFailure detail;
    if (path == nullptr || !replace_file_contents(path, image.bytes.data(), image.bytes.size(), options, detail)) {
        report(failure, detail);
        return IMAGE_WRITE_FAILED;
    }
    return IMAGE_DONE;
}

}  // namespace

ImageResult check_image_size(std::int64_t size, ImageFailure* failure)
{
    // For example, 2147483648 bytes (exactly 2 GiB) is refused, while 2147483647 passes.
    if (size > INT32_MAX) {
        report(failure, failure_of(FAILURE_TOO_LARGE));
        return IMAGE_READ_FAILED;
    }
    return IMAGE_DONE;
}

ImageResult load_image(const char* path, RomImage& image, ImageFailure* failure)
{
    ScopedInputFile input;
    return load_open_input(path, false, input.file, image, failure);
}

ImageResult save_image(const char* path, const RomImage& image, ImageFailure* failure)
{
    report(failure, ImageFailure{});
    return write_output(path, image, ReplaceOptions{}, failure);
}

ImageResult run_image_transaction(const char* input_path, const char* output_path, const ImageEdit& edit,
                                  ImageFailure* failure, const TransactionOptions& options)
{
    ScopedInputFile input;
    RomImage image;
    const ImageResult loaded = load_open_input(input_path, true, input.file, image, failure);
    if (loaded != IMAGE_DONE) {
        return loaded;
    }
    // Told now, while the input is locked: by the time of the write another
    // program may have put a different file at the path.
    const bool in_place = output_path != nullptr && names_the_input(output_path, input.file);
    finish_reading(input.file);
    const ImageResult edited = edit(image);
    if (edited != IMAGE_DONE) {
        return edited;
    }
    ReplaceOptions replace;
    replace.backup_path = options.backup_path;
    // Only in place is the input's state passed on, letting the replacement check that the file it
    // overwrites is still the one that was read. A separate output gets null and no such check.
    replace.expected = in_place ? &input.file.state : nullptr;
    return write_output(output_path, image, replace, failure);
}
