// A second name for a file (a hard link), so that a file can be kept under
// an old name while a new one is renamed over its current name.
#pragma once
#include "platform/dosfile.h"

// Gives the file `from` the further name `to` (both DOS names; `to` must not
// exist) and commits the folder entry. Failed when the file system refuses
// (no hard links there, `to` exists); unsynced when the name was made but
// the folder could not be synced.
entry_change dos_link(const char* from, const char* to);
