// A second name for a file (a hard link), so that a file can be kept under
// an old name while a new one is renamed over its current name.
#pragma once

// Gives the file `from` the further name `to` (both DOS names; `to` must not
// exist) and commits the folder entry. False when the file system refuses
// (no hard links there) or the entry could not be synced.
bool dos_link(const char* from, const char* to);
