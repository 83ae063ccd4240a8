// hfmbx-users' work in-process, on a disk that fails: a write of the
// register that fails is reported with status 6, never taken as done.
#include "tools/users/users_tool.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "session/user_rec.h"
#include "session/users.h"
#include "store/store_state.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The tool's changes in the fault sweep (tests/support/fault_sweep.h):
// whichever call fails, the tool says so with status 6 and USERS.VRD is the
// register as it was, or it reports success and the change is on disk; no
// user is lost, and the tool never restarts as the mailbox would.
TEST(users_tool_disk, every_failing_step_of_a_change_is_reported_or_done) {
    scratch_dir station;
    fake_process proc;
    fake_clock clk;
    process_install(&proc);
    clock_install(&clk);
    struct change {
        std::vector<std::string> args;
        const char* call;  // whose flags it changes
        uint16_t flags;    // what they are then
        const char* added; // a user it adds
    } const changes[] = {{{"set", "W1XYZ", "PRIV"}, "W1XYZ", UF_PRIV, nullptr},
                         {{"add", "N0NEW", "BBS"}, "N0NEW", UF_BBS, "N0NEW"}};
    for (const change& c : changes) {
        int status = -1;
        std::string out, err;
        sweep_row row;
        row.name = "hfmbx-users " + c.args[0];
        row.build = [&] {
            users_reset();
            std::filesystem::remove("USERS.VRD");
            std::filesystem::create_directory("MESSAGES");
            station.write("ORBE.CNF", "MYCALL=N0CALL\r\nAMTPORT=-1\r\n");
            for (const char* call : {"W1XYZ", "K1ABC"}) {
                EXPECT_EQ(users_tool(station.path(), {"add", call}, out, err), UT_OK) << err;
            }
            status = -1;
            out.clear();
            err.clear();
            station_expect e;
            e.users = {"K1ABC", "W1XYZ"};
            return e;
        };
        row.op = [&] { status = users_tool(station.path(), c.args, out, err); };
        row.check = [&](const fake_files& disk, bool restarted, const station_found&) {
            std::filesystem::current_path(station.path());
            EXPECT_FALSE(restarted) << err;
            EXPECT_FALSE(station.exists("USRTOOL.TMP"));
            char call[16], cut[8];
            std::snprintf(call, sizeof call, "%s", c.call);
            const bool found = find_user(call, cut);
            const bool done = found && (users.user_rec.flags & c.flags) == c.flags;
            if (status == UT_OK) {
                EXPECT_TRUE(done) << "reported done, not on disk";
            } else {
                EXPECT_EQ(status, UT_FAILED) << err;
                EXPECT_NE(err, "") << "a failure not reported";
                // Said so when the folder sync after the replacement failed.
                if (err.find("USERS.VRD replaced") == std::string::npos) {
                    EXPECT_FALSE(done) << "reported failed, yet changed: " << err;
                }
            }
            if (!disk.failed) {
                EXPECT_EQ(status, UT_OK) << err;
            }
        };
        EXPECT_GT(sweep(row), 0);
    }
    users_reset();
    store_reset();
    process_install(nullptr);
    clock_install(nullptr);
}

} // namespace
