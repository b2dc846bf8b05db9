// Runs a cartridge image on an emulated Game Boy Advance (the mGBA core, with
// its built-in BIOS and no window) and reads back what the test cartridges
// record in the console's memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "rom_image.h"

struct ConsoleLimits {
    int max_frames;
    std::chrono::milliseconds max_time;
};

// About a second of console time: far more than the test game needs to start
// twice, with the multi-ROM routine before each start.
constexpr ConsoleLimits DEFAULT_CONSOLE_LIMITS = {60, std::chrono::milliseconds(10000)};

enum ConsoleRunResult {
    CONSOLE_RAN,
    // The emulator did not take the image as a cartridge.
    CONSOLE_NOT_A_CARTRIDGE,
    CONSOLE_CORE_FAILED,
};

// What the test cartridges left in external work RAM when the run ended.
struct ConsoleOutcome {
    ConsoleRunResult result = CONSOLE_CORE_FAILED;
    int frames_run = 0;
    bool out_of_time = false;
    bool started_once = false;
    bool reached_second_start = false;
    // Whether the game's second start ran from the cartridge, not from a copy
    // in work RAM.
    bool ran_from_cartridge = false;
    // The markers found on the second start, as MARKER_*_BIT flags.
    std::uint32_t surviving_markers = 0;
    bool intro_ran = false;
};

// Resets the console with `image` as its cartridge and runs it until the game
// reports its second start, or the frame or time limit is reached.
ConsoleOutcome run_on_console(const ImageBytes& image,
                              ConsoleLimits limits = DEFAULT_CONSOLE_LIMITS);
