// What the tests share: real files in a fresh temporary folder, and small
// cartridge images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom_image.h"

using Bytes = ImageBytes;

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to a file of that name in the folder; returns its path.
    std::string put(const std::string& name, const Bytes& bytes) const;
    // The names of everything in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

void write_bytes(const std::string& path, const Bytes& bytes);
Bytes read_bytes(const std::string& path);
bool file_exists(const std::string& path);

RomImage image_of(Bytes bytes);

// A header-sized plain cartridge: entry word 2E 00 00 EA, code bytes up to
// `data_end`, then 0xFF up to `size`.
Bytes plain_cartridge(std::size_t size, std::size_t data_end);
