// hfmbx-users' work in-process, on a disk that fails: a write of the
// register that fails is reported with status 6, never taken as done.
#include "tools/users/users_tool.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(users_tool_disk, a_register_write_that_fails_is_reported_with_status_6) {
    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=N0CALL\r\nAMTPORT=-1\r\n");
    std::string out, err;
    ASSERT_EQ(users_tool(station.path(), {"add", "W1XYZ"}, out, err), UT_OK) << err;
    const std::string before = station.read("USERS.VRD");
    // The register code meets the failure as it would on the station and
    // calls err_log; the tool cannot restart, so it must say so and stop.
    fake_files disk;
    disk.fail_write = 1;
    disk.and_later = true;
    fake_process proc;
    fake_clock clk;
    files_install(&disk);
    process_install(&proc);
    clock_install(&clk);
    int status = -1;
    out.clear();
    err.clear();
    try {
        status = users_tool(station.path(), {"set", "W1XYZ", "PRIV"}, out, err);
    } catch (const process_exit& e) {
        ADD_FAILURE() << "the tool ended with status " << e.status << ", saying: " << err;
    }
    files_install(nullptr);
    process_install(nullptr);
    clock_install(nullptr);
    EXPECT_EQ(status, UT_FAILED);
    EXPECT_EQ(err, "hfmbx-users: In user_write () write failure; USERS.VRD is unchanged\n");
    EXPECT_EQ(station.read("USERS.VRD"), before);
    EXPECT_FALSE(station.exists("USRTOOL.TMP"));
    EXPECT_TRUE(proc.reexecs.empty());
}

} // namespace
