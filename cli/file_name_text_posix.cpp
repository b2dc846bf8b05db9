/*
 * Returns the name unchanged, as Linux names are taken as UTF-8.
 */
#include "file_name_text.h"

std::string file_name_as_utf8(const std::string& name)
{
    return name;
}
