// The real I/O ports: access granted to this program reaches no program it
// starts, and the capability that granted it is dropped once it has.
#include "platform/ioport.h"

#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <sys/io.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The capability sets of this process from /proc/self/status, as hex words.
unsigned long long cap_set(const char* name) {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(name, 0) == 0)
            return std::stoull(line.substr(std::string(name).size()), nullptr, 16);
    return 0;
}
constexpr unsigned long long rawio = 1ull << 17; // CAP_SYS_RAWIO

} // namespace

// Run as a child by the test below: ends by a fault (or the sanitizer's
// report of it) when it has no access to the card's ports, with status 0
// when it has.
TEST(IoPorts, DISABLED_ChildProbe) {
    volatile uint8_t b = ::inb(0x260);
    (void)b;
    std::_Exit(0);
}

TEST(IoPorts, AccessReachesNoChildAndTheCapabilityIsDropped) {
    if (!(cap_set("CapEff:") & rawio)) GTEST_SKIP() << "needs CAP_SYS_RAWIO";
    io_ports& io = ioport_get();
    if (!io.open(0x260, 5)) GTEST_SKIP() << "no I/O ports here: " << io.why();
    EXPECT_EQ(cap_set("CapEff:") & rawio, 0u);
    EXPECT_EQ(cap_set("CapPrm:") & rawio, 0u);
    EXPECT_EQ(cap_set("CapInh:") & rawio, 0u);
    EXPECT_EQ(cap_set("CapAmb:") & rawio, 0u);
    EXPECT_NE(io.in(0x262), 0) << "the ports stay this program's"; // an empty bus reads 0xFF
    const int status =
        spawn_get().run({"/proc/self/exe", "--gtest_filter=IoPorts.DISABLED_ChildProbe",
                         "--gtest_also_run_disabled_tests"});
    ASSERT_NE(status, 127) << "the child did not start";
    EXPECT_NE(status, 0) << "the child reached the card's ports";
}
