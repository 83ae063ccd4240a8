// The memory available to programs, read from the text of /proc/meminfo.
#include "platform/meminfo.h"

#include <gtest/gtest.h>

TEST(meminfo, available_memory_from_the_kernel_text) {
    struct row {
        const char* text;
        int64_t bytes;
    };
    const row rows[] = {
        {"MemTotal:        8000000 kB\nMemFree:          500000 kB\n"
         "MemAvailable:    2000000 kB\nBuffers:           1000 kB\n",
         2000000LL * 1024},
        {"MemTotal:        8000000 kB\nMemFree:          500000 kB\n", 500000LL * 1024},
        {"MemAvailableX:   7 kB\nMemFree: 3 kB\n", 3 * 1024}, // only the exact key counts
        {"MemAvailable: 0 kB\n", 0},
        {"MemTotal: 8000000 kB\n", -1},
        {"MemAvailable: lots\n", -1},
        {"MemAvailable: 99999999999999999 kB\n", -1}, // more than bytes can count
        {"", -1},
    };
    for (const row& r : rows) EXPECT_EQ(meminfo_available(r.text), r.bytes) << r.text;
}

TEST(meminfo, the_system_answers_and_a_test_reader_replaces_it) {
    EXPECT_GT(mem_available(), 0); // Linux always has /proc/meminfo
    mem_available_install([]() -> int64_t { return 42; });
    EXPECT_EQ(mem_available(), 42);
    mem_available_install(nullptr);
    EXPECT_NE(mem_available(), 42);
}
