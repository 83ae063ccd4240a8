// The memory the system still has for programs: what the free-memory field
// of the console shows when HEAP is set.
#pragma once
#include <cstdint>

// Bytes available to programs as the kernel estimates them (MemAvailable of
// /proc/meminfo; MemFree on kernels without that line); -1 when unknown.
int64_t mem_available();

// The same from the text of /proc/meminfo.
int64_t meminfo_available(const char* text);

// Tests: `read` answers in place of the system; null restores the system.
void mem_available_install(int64_t (*read)());
