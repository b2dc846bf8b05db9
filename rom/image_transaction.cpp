#include "image_transaction.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <new>

#include "file_access.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The size of an open file, or -1 when it cannot be told or does not fit the
// signed 32-bit offsets images use (2 GiB or more).
long file_size(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long size = std::ftell(file);
    if (size < 0 || size > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return size;
}

}  // namespace

ImageResult load_image(const char* path, RomImage& image)
{
    const FileHandle file(open_image_for_reading(path));
    if (!file) {
        return IMAGE_BAD_INPUT;
    }
    const long size = file_size(file.get());
    if (size < 0) {
        return IMAGE_READ_FAILED;
    }
    try {
        ImageBytes zero_filled(static_cast<std::size_t>(size));
        image.bytes.swap(zero_filled);
    } catch (const std::bad_alloc&) {
        return IMAGE_READ_FAILED;
    }
    const std::size_t read = std::fread(image.bytes.data(), 1, image.bytes.size(), file.get());
    if (read != image.bytes.size() || std::ferror(file.get())) {
        image.bytes.clear();
        return IMAGE_READ_FAILED;
    }
    return IMAGE_DONE;
}

ImageResult save_image(const char* path, const RomImage& image)
{
    return replace_file_contents(path, image.bytes.data(), image.bytes.size()) ? IMAGE_DONE : IMAGE_WRITE_FAILED;
}

ImageResult run_image_transaction(const char* input_path, const char* output_path, const ImageEdit& edit)
{
    RomImage image;
    const ImageResult loaded = load_image(input_path, image);
    if (loaded != IMAGE_DONE) {
        return loaded;
    }
    const ImageResult edited = edit(image);
    if (edited != IMAGE_DONE) {
        return edited;
    }
    return save_image(output_path, image);
}
