@ The plain game cartridge: its entry branch goes straight to the game's
@ code, and 0xFF bytes fill the rest of the image.
#include "console_layout.h"

    .arm
    .section .text
    .global _start
_start:
    b game_start
#include "cartridge_header.inc"
#include "game_code.inc"
    .org CARTRIDGE_SIZE, 0xFF
