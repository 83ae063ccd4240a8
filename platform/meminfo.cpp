// The memory the system still has for programs, from /proc/meminfo.
#include "platform/meminfo.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The value of the line "key: N kB" in bytes, or -1.
int64_t field_bytes(const char* text, const char* key) {
    // The key must start a line and be followed at once by a colon, so "MemAvailableX:" never
    // matches "MemAvailable". Between tries the loop jumps to the character after the next newline
    // and stops when there is none.
    const size_t n = std::strlen(key);
    for (const char* p = text; p && *p;) {
        if (std::strncmp(p, key, n) == 0 && p[n] == ':') {
            int64_t kib = 0;
            if (std::sscanf(p + n + 1, "%" SCNd64, &kib) != 1 || kib < 0) return -1;
            // Kibibytes times 1024 must fit in int64_t. A larger count gives -1, not a wrapped
            // number: 99999999999999999 kB is above INT64_MAX / 1024.
            return kib <= INT64_MAX / 1024 ? kib * 1024 : -1;
        }
        p = std::strchr(p, '\n');
        if (p) ++p;
    }
    return -1;
}

int64_t read_system() {
    FILE* fp = std::fopen("/proc/meminfo", "re");
    if (!fp) return -1;
    char text[8192];
    // One read of at most 8191 bytes. The nul written at text[len] keeps the line search inside
    // the buffer.
    const size_t len = std::fread(text, 1, sizeof text - 1, fp);
    std::fclose(fp);
    text[len] = '\0';
    return meminfo_available(text);
}

// mem_available_install swaps this pointer, and mem_available calls whatever it holds.
int64_t (*reader)() = read_system;

} // namespace

int64_t meminfo_available(const char* text) {
    const int64_t avail = field_bytes(text, "MemAvailable");
    // A MemAvailable line that is absent or unreadable gives -1, and then MemFree is used.
    return avail >= 0 ? avail : field_bytes(text, "MemFree");
}

int64_t mem_available() {
    return reader();
}

void mem_available_install(int64_t (*read)()) {
    reader = read ? read : read_system;
}
