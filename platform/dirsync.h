// Committing a folder's entries: a file created and synced survives a power
// cut only once the entry that names it is on disk too.
#pragma once

// Commits the folder entry of the named file (a DOS name, as dos_fopen
// takes). False when the folder cannot be opened or synced.
bool dos_sync_dir(const char* dos_name);
