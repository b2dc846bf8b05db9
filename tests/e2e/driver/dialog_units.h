// Dialog units as the dialog manager derives them from a template's font.
// MapDialogRect only works on a dialog of the calling process, so the driver
// makes a hidden dialog of its own with the same font and asks that one.
#pragma once

#include <string>

struct DialogBaseUnits {
    int horizontal;  // pixels per 4 horizontal dialog units
    int vertical;    // pixels per 8 vertical dialog units
};

// False when no dialog could be made with that font.
bool dialog_base_units(const std::wstring& font_face, int point_size, DialogBaseUnits& units);
