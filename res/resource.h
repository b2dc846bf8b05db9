// Identifiers of the main dialog and its controls, shared by the resource
// script and the dialog procedure.
#pragma once

#define IDD_MAIN 101

#define IDC_REMOVE_INTRO 1004
#define IDC_INPUT_FILE 1005
#define IDC_BROWSE_INPUT 1006
#define IDC_OUTPUT_FILE 1007
#define IDC_BROWSE_OUTPUT 1008
#define IDC_EEPROM_AUTO 1009
#define IDC_EEPROM_4KB 1010
#define IDC_EEPROM_64KB 1011
#define IDC_EEPROM_OKAY 1012
#define IDC_TRIM_FFS 1013
#define IDC_MULTIROM_PATCH 1014

// Labels and frames that the program never addresses.
#ifndef IDC_STATIC
#define IDC_STATIC -1
#endif
