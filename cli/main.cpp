// cartpatch-cli: the image commands for batch work and scripts.
#include <cstdio>
#include <exception>

#include "cli_run.h"
#include "file_access.h"
#include "file_report.h"
#include "program_arguments.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// sysexits.h's EX_SOFTWARE: the program itself failed, not a file.
constexpr int EXIT_INTERNAL_ERROR = 70;

#ifdef __GLIBC__
// Buffers from this size on come straight from the system and go back to it
// when freed. glibc would otherwise raise this bound after freeing the first
// large image and serve later ones from its heap, so a batch would hold on to
// the memory of several images at once.
constexpr int OWN_MAPPING_FROM = 1 << 20;
#endif

void give_large_buffers_back()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, OWN_MAPPING_FROM);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_for_interruptions();
    give_large_buffers_back();
    StreamOutput out(stdout);
    StreamOutput err(stderr);
    try {
        return run_cli(program_arguments(argc, argv), out, err);
    } catch (const std::exception& failure) {
        err.write(std::string(PROGRAM_NAME) + ": " + failure.what() + "\n");
        return EXIT_INTERNAL_ERROR;
    }
}
