/* Where the test cartridges and the console harness meet: addresses in the
   console's memory map and the words the cartridges leave there. The
   cartridges' assembly includes this file through the C preprocessor and the
   harness includes it as C++, so it holds plain #define constants only. */
#ifndef CARTPATCH_CONSOLE_LAYOUT_H
#define CARTPATCH_CONSOLE_LAYOUT_H

/* Memory map */
#define EWRAM_BASE 0x02000000
#define IWRAM_BASE 0x03000000
#define CARTRIDGE_BASE 0x08000000

/* Cartridge header, as file offsets. The logo stays zero: the emulator's
   built-in BIOS does not check it, and the fixed byte alone (or an all-zero
   logo) makes the emulator take the file as a cartridge. */
#define HEADER_FIXED_BYTE_OFFSET 0xB2
#define HEADER_FIXED_BYTE 0x96
#define HEADER_COMPLEMENT_OFFSET 0xBD
/* The complement makes the bytes 0xA0..0xBC plus this bias sum to zero. */
#define HEADER_COMPLEMENT_BIAS 0x19
#define GAME_CODE_OFFSET 0xC0

/* Both cartridges have this size; the game's 0xFF tail leaves room for two
   multi-ROM records, and the intro sits in the tail at a word boundary. */
#define CARTRIDGE_SIZE 0x400
#define INTRO_OFFSET 0x200

/* Marker words the game leaves in internal work RAM on its first start: at
   its start, its middle and near its end, below the stacks the BIOS sets up
   under 0x03007F00. */
#define IWRAM_MARKER_LOW (IWRAM_BASE + 0x0000)
#define IWRAM_MARKER_MIDDLE (IWRAM_BASE + 0x4000)
#define IWRAM_MARKER_HIGH (IWRAM_BASE + 0x7000)
#define MARKER_LOW_VALUE 0x4D41524C
#define MARKER_MIDDLE_VALUE 0x4D41524D
#define MARKER_HIGH_VALUE 0x4D415248
/* Bits of the survivors word, one per marker. */
#define MARKER_LOW_BIT 1
#define MARKER_MIDDLE_BIT 2
#define MARKER_HIGH_BIT 4
#define ALL_MARKER_BITS 7

/* The cartridges' own state and results, in external work RAM, which
   neither a jump to the cartridge start nor the multi-ROM routine touches.
   Offsets from EWRAM_BASE. */
#define STARTED_ONCE_OFFSET 0x00
#define SECOND_START_OFFSET 0x04
#define SURVIVING_MARKERS_OFFSET 0x08
#define INTRO_RAN_OFFSET 0x0C
#define RUN_ADDRESS_OFFSET 0x10
#define STARTED_ONCE_VALUE 0x53544152
#define SECOND_START_VALUE 0x47414D45
#define INTRO_RAN_VALUE 0x494E5452

#endif
