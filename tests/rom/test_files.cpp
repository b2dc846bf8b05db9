/*
 * Helpers the file tests share. TemporaryFolder makes a unique folder under TMPDIR, or /tmp when
 * TMPDIR is unset, and deletes it with everything in it when destroyed. write_bytes and read_bytes
 * move whole files through standard streams and throw when they fail. plain_cartridge builds small
 * images whose 0xFF padding starts exactly at a chosen offset.
 */
#include "test_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

void remove_tree(const std::string& path)
{
    struct stat info {};
    // lstat makes symbolic links count as plain entries, so they are unlinked, never followed; the
    // symlink-loop test depends on this. Paths that are already gone are skipped.
    if (lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        // Tests may give a folder away or restrict it, so it is opened up first so that it can be
        // listed and emptied. Errors here are ignored.
        chmod(path.c_str(), 0700);
        if (DIR* folder = opendir(path.c_str())) {
            while (const dirent* entry = readdir(folder)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    remove_tree(path + "/" + name);
                }
            }
            closedir(folder);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

TemporaryFolder::TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/cartpatch-test-XXXXXX";
    // mkdtemp overwrites the six X's in place, which is why it is given the string's writable
    // buffer.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    remove_tree(path_);
}

std::vector<std::string> TemporaryFolder::entries() const
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path_.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(folder);
    }
    // readdir returns entries in no set order; sorting lets tests compare against literal sorted
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string TemporaryFolder::put(const std::string& name, const Bytes& bytes) const
{
    const std::string path = file(name);
    write_bytes(path, bytes);
    return path;
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    // trunc makes a shorter write replace a longer file completely.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Bytes(text.begin(), text.end());
}

bool file_exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

RomImage image_of(Bytes bytes)
{
    return RomImage{std::move(bytes)};
}

Bytes plain_cartridge(std::size_t size, std::size_t data_end)
{
    Bytes bytes(size, 0xFF);
    // Byte i is i*7+1 modulo 256, and any value that would be 0xFF becomes 0x00. For example, i =
    // 0x92 gives 0x3FF, whose low byte is 0xFF, so it is stored as 0x00. No data byte is ever
    // 0xFF, so the padding starts exactly at data_end.
    for (std::size_t i = 0; i < std::min(size, data_end); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1) == 0xFF ? 0x00 : static_cast<std::uint8_t>(i * 7 + 1);
    }
    const std::uint8_t entry[] = {0x2E, 0x00, 0x00, 0xEA};
    // The first four bytes are overwritten last; min keeps an image shorter than four bytes in
    // bounds.
    std::copy(entry, entry + std::min<std::size_t>(4, size), bytes.begin());
    return bytes;
}
