@ The game with an intro appended in its 0xFF tail: the entry branch points
@ at the intro, which notes that it ran and then starts the game.
#include "console_layout.h"

    .arm
    .section .text
    .global _start
_start:
    b intro_start
#include "cartridge_header.inc"
#include "game_code.inc"

    .org INTRO_OFFSET, 0xFF
intro_start:
    mov r0, #EWRAM_BASE
    ldr r1, =INTRO_RAN_VALUE
    str r1, [r0, #INTRO_RAN_OFFSET]
    b game_start
    .ltorg
    .org CARTRIDGE_SIZE, 0xFF
