// Runs the fuzz target once on every file in the given folders, as libFuzzer
// would on its corpus, so that builds without clang still check the seeds. A
// broken rule aborts inside the target; a missing or empty folder fails here,
// so the test cannot pass on no inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int FAILED = 1;

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && file.is_open();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER...\n", argv[0]);
        return FAILED;
    }
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> inputs;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
        if (error || inputs.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", argv[i]);
            return FAILED;
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& input : inputs) {
            std::printf("%s\n", input.filename().c_str());
            std::fflush(stdout);
            std::vector<std::uint8_t> bytes;
            if (!read_file(input, bytes)) {
                std::fprintf(stderr, "cannot read %s\n", input.c_str());
                return FAILED;
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        std::printf("%zu inputs from %s: every rule held\n", inputs.size(), argv[i]);
    }
    return 0;
}
