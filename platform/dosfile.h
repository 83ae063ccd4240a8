// Files as the station sees them: DOS names mapped onto the working directory,
// DOS text mode (LF written as CR LF, CR LF read as LF, 0x1A ends a text file),
// and the commit that puts a file's data on disk. Writes, syncs and renames
// go through host_files (files.h), where a test can make them fail.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// "MESSAGES\1234." -> "MESSAGES/1234"; "NUL" -> "/dev/null".
std::string dos_path(const char* dos_name);

// fopen with a DOS mode string. Without "b" the stream is in DOS text mode.
// Positions (ftell, fseek) are bytes on disk (text streams that can be read
// are unbuffered for that; a write-only text stream needs fflush before ftell).
// Every stream is close-on-exec. "CON" is refused.
FILE* dos_fopen(const char* dos_name, const char* mode);

// A text file opened for reading from its start to its end ("r"), buffered:
// no ftell or fseek on it (the buffer holds translated text).
FILE* dos_fopen_in_order(const char* dos_name);

// As dos_fopen, opened without blocking (a printer device that is offline
// must not freeze the station; its writes that cannot go are lost).
FILE* dos_fopen_nowait(const char* dos_name, const char* mode);

// An existing device (a printer port), opened without blocking; never
// created or truncated, so a missing device does not open.
FILE* dos_fopen_device(const char* path, const char* mode);

// As dos_fopen, but a file the operator writes is also found when its name
// differs in case only (HELP, INFO, FORWARD.VRD and the like).
FILE* dos_fopen_nocase(const char* dos_name, const char* mode);

// The on-disk name of an operator file, found without regard to case; the
// mapped name itself when nothing matches.
std::string dos_find_nocase(const char* dos_name);

// Reads up to n bytes at byte `pos` of the stream's file, as they are on
// disk (no text translation), without moving the stream (a stream opened
// elsewhere is read through itself); output the stream holds is written
// first. The bytes read, -1 on failure.
long dos_read_at(FILE* fp, void* buf, size_t n, int64_t pos);
// The length of the stream's file in bytes (its held output written first);
// -1 on failure.
int64_t dos_file_size(FILE* fp);

// Flush the stream and make the system write it to disk (fflush + fsync).
bool file_commit(FILE* fp); // false when the data could not be written

// Creates a directory; an existing one is left as it is. True on success.
bool dos_mkdir(const char* dos_name);

bool dos_exists(const char* dos_name);
bool dos_remove(const char* dos_name);

// What a change of a folder's entries (a rename, a second name) came to.
enum class entry_change {
    failed,   // not made: every name is as it was
    unsynced, // made, but the folder could not be synced: a power cut may undo it
    synced,   // made and on disk
};
// Replaces `to` by `from` (rename), then syncs the folder of `to`.
entry_change dos_rename_entry(const char* from, const char* to);
// As dos_rename_entry; true when the rename was made, whether or not its
// folder could be synced.
bool dos_rename(const char* from, const char* to);
