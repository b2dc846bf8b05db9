/*
 * Two FileStates name one file when volume and file id match, and hold one state when size and
 * modified time match too.
 */
#include "file_access.h"

bool is_same_file(const FileState& first, const FileState& second)
{
    return first.volume == second.volume && first.file_id == second.file_id;
}

bool is_same_state(const FileState& first, const FileState& second)
{
    return is_same_file(first, second) && first.size == second.size && first.modified == second.modified;
}
