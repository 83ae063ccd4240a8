// The kill run and the soak run of tools/killtest in short: hfmbx-pk232 with
// pk232emu and a partner station, killed with SIGKILL ten times at random
// moments while callers file and read, the partner forwards both ways and
// the nightly update runs, its store checked after every start; and caller
// sessions back to back with line noise, the mailbox's memory, descriptors
// and exit status checked. The long runs are made by hand (README.md).
#include "tests/support/build_paths.h"
#include "tests/support/faketime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

// Runs killtest with `args`; its output, and its exit status in `status`.
std::string killtest(const std::string& args, int& status) {
    const std::string cmd =
        std::string(binary_dir()) + "/tools/killtest/killtest " + args + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "cannot run " + cmd;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int st = ::pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

TEST(killtest_e2e, ten_kills_keep_every_acknowledged_message_and_user) {
    if (find_faketime().empty()) GTEST_SKIP() << "libfaketime is not installed (tools/deps.sh)";
    const unsigned seed = std::random_device{}();
    int status = -1;
    const std::string out =
        killtest("kill --kills 10 --rate 20 --gap 2500 --seed " + std::to_string(seed), status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("every check held"), std::string::npos) << out;
    std::printf("%s", out.c_str());
}

TEST(killtest_e2e, soak_keeps_memory_and_descriptors_flat) {
    if (find_faketime().empty()) GTEST_SKIP() << "libfaketime is not installed (tools/deps.sh)";
    const unsigned seed = std::random_device{}();
    int status = -1;
    const std::string out =
        killtest("soak --sessions 30 --rate 100 --idle 0 --seed " + std::to_string(seed), status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("every check held"), std::string::npos) << out;
    std::printf("%s", out.c_str());
}

} // namespace
