#include "console_harness.h"

#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>

#include "console_layout.h"

namespace {

// The core reports unimplemented hardware and stray accesses through its
// logger; the tests judge a run by the console's memory alone.
void discard_log(mLogger*, int, mLogLevel, const char*, va_list) {}

mLogger silent_logger = {discard_log, nullptr};

constexpr unsigned SCREEN_WIDTH = 240;
constexpr unsigned SCREEN_HEIGHT = 160;

std::uint32_t read_ewram_word(mCore* core, std::uint32_t offset)
{
    return core->busRead32(core, EWRAM_BASE + offset);
}

bool game_reached_second_start(mCore* core)
{
    return read_ewram_word(core, SECOND_START_OFFSET) == SECOND_START_VALUE;
}

void read_outcome(mCore* core, ConsoleOutcome& outcome)
{
    outcome.started_once = read_ewram_word(core, STARTED_ONCE_OFFSET) == STARTED_ONCE_VALUE;
    outcome.reached_second_start = game_reached_second_start(core);
    const std::uint32_t run_address = read_ewram_word(core, RUN_ADDRESS_OFFSET);
    outcome.ran_from_cartridge = run_address >= CARTRIDGE_BASE && run_address < CARTRIDGE_BASE + CARTRIDGE_SIZE;
    outcome.surviving_markers = read_ewram_word(core, SURVIVING_MARKERS_OFFSET);
    outcome.intro_ran = read_ewram_word(core, INTRO_RAN_OFFSET) == INTRO_RAN_VALUE;
}

void run_frames(mCore* core, const ConsoleLimits& limits, ConsoleOutcome& outcome)
{
    const auto deadline = std::chrono::steady_clock::now() + limits.max_time;
    while (outcome.frames_run < limits.max_frames && !game_reached_second_start(core)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.out_of_time = true;
            return;
        }
        core->runFrame(core);
        ++outcome.frames_run;
    }
}

// Resets the console with the cartridge the core holds and runs it.
void run_cartridge(mCore* core, const ConsoleLimits& limits, ConsoleOutcome& outcome)
{
    core->reset(core);
    run_frames(core, limits, outcome);
    read_outcome(core, outcome);
    outcome.result = CONSOLE_RAN;
}

}  // namespace

ConsoleOutcome run_on_console(const ImageBytes& image, ConsoleLimits limits)
{
    mLogSetDefaultLogger(&silent_logger);
    ConsoleOutcome outcome;
    VFile* rom = VFileMemChunk(image.data(), image.size());
    if (rom == nullptr) {
        return outcome;
    }
    mCore* core = mCoreFindVF(rom);
    if (core == nullptr) {
        rom->close(rom);
        outcome.result = CONSOLE_NOT_A_CARTRIDGE;
        return outcome;
    }
    if (!core->init(core)) {
        rom->close(rom);
        return outcome;
    }
    // The library also emulates the older handheld, whose cartridges it may
    // recognise in a file this console would not take.
    if (core->platform(core) != mPLATFORM_GBA) {
        rom->close(rom);
        core->deinit(core);
        outcome.result = CONSOLE_NOT_A_CARTRIDGE;
        return outcome;
    }
    mCoreInitConfig(core, nullptr);
    // The built-in BIOS: no BIOS file is looked for or needed.
    core->opts.useBios = false;
    core->opts.skipBios = false;
    std::vector<color_t> screen(SCREEN_WIDTH * SCREEN_HEIGHT);
    core->setVideoBuffer(core, screen.data(), SCREEN_WIDTH);

    // From here on the core owns the file and closes it with the cartridge.
    if (core->loadROM(core, rom)) {
        run_cartridge(core, limits, outcome);
        core->unloadROM(core);
    } else {
        outcome.result = CONSOLE_NOT_A_CARTRIDGE;
    }
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    return outcome;
}
