// hfmbx-users as an operator runs it on a scratch station: the commands
// and their refusals, the register as it lands on disk, a station another
// program holds, and a second mailbox refused in a station already held.
#include "core/le.h"
#include "platform/station_lock.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <string>

namespace {

using namespace e2e;

struct users_tool_e2e : ::testing::Test {
    scratch_dir station;
    void SetUp() override { station.write("ORBE.CNF", "MYCALL=N0CALL\r\nAMTPORT=-1\r\n"); }
    void TearDown() override { station_unlock(); }
    // The tool's output (stdout and stderr) and its exit status.
    std::string tool(const std::string& args) const {
        return sh(std::string(binary_dir()) + "/tools/users/hfmbx-users -d " +
                  quoted(station.path()) + " " + args + " 2>&1; echo \"status=$?\"");
    }
    // Calls and flags of USERS.VRD in file order.
    std::string on_disk() const {
        const std::string raw = station.read("USERS.VRD");
        std::string s;
        for (size_t i = 0; i + 22 <= raw.size(); i += 22) {
            const auto* p = reinterpret_cast<const unsigned char*>(raw.data() + i);
            char f[16];
            std::snprintf(f, sizeof f, ":%04X ", le_get16(p));
            s += std::string(raw.data() + i + 2) + f;
        }
        return s + std::to_string(raw.size() % 22);
    }
};

TEST_F(users_tool_e2e, commands_change_the_register_and_refuse_what_it_cannot_hold) {
    struct step {
        const char* args;
        const char* says; // a piece of what the tool answers
        const char* status;
        const char* disk; // USERS.VRD afterwards: call:flags in file order, torn bytes
    };
    const step steps[] = {
        {"list", "No users registered", "0", "0"},
        {"add W1XYZ", "Added W1XYZ (-)", "0", "W1XYZ:0000 0"},
        {"add k1abc BBS", "Added K1ABC (BBS)", "0", "K1ABC:0008 W1XYZ:0000 0"},
        {"add W1XYZ", "W1XYZ is already in the register", "3", "K1ABC:0008 W1XYZ:0000 0"},
        {"add K1A", "at least 4 characters", "3", "K1ABC:0008 W1XYZ:0000 0"},
        {"add KA1BCDE", "at most 6 characters", "3", "K1ABC:0008 W1XYZ:0000 0"},
        {"add K1/AB", "letters and digits only", "3", "K1ABC:0008 W1XYZ:0000 0"},
        {"set W1XYZ PRIV BARRED", "W1XYZ: PRIV BARRED", "0", "K1ABC:0008 W1XYZ:8002 0"},
        {"clear w1xyz barred", "W1XYZ: PRIV", "0", "K1ABC:0008 W1XYZ:0002 0"},
        {"set N0NE PRIV", "N0NE is not in the register", "3", "K1ABC:0008 W1XYZ:0002 0"},
        {"set W1XYZ ROOT", "unknown flag ROOT", "2", "K1ABC:0008 W1XYZ:0002 0"},
        {"set W1XYZ", "needs a flag", "2", "K1ABC:0008 W1XYZ:0002 0"},
        {"frobnicate", "unknown command", "2", "K1ABC:0008 W1XYZ:0002 0"},
        {"remove K1ABC", "Removed K1ABC", "0", "W1XYZ:0002 0"},
        {"remove K1ABC", "K1ABC is not in the register", "3", "W1XYZ:0002 0"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.args);
        const std::string out = tool(s.args);
        EXPECT_NE(out.find(s.says), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("status=") + s.status + "\n"), std::string::npos) << out;
        EXPECT_EQ(on_disk(), s.disk);
        EXPECT_FALSE(station.exists("USRTOOL.TMP"));
    }
    const std::string list = tool("list");
    EXPECT_NE(list.find("W1XYZ    PRIV                   never\n1 user\n"), std::string::npos)
        << list;
}

TEST_F(users_tool_e2e, bits_without_a_name_stay_and_free_records_go) {
    // W1XYZ with an unnamed bit, a free record, a torn record at the end.
    std::string raw(22 * 2 + 5, '\0');
    raw[0] = 0x00;
    raw[1] = 0x01;
    raw.replace(2, 5, "W1XYZ");
    le_put32(reinterpret_cast<unsigned char*>(raw.data() + 10), 1'000'000'000);
    raw.replace(24, 5, "w2old"); // lower case: a free record
    station.write("USERS.VRD", raw);
    const std::string list = tool("list");
    EXPECT_NE(list.find("W1XYZ    0x0100                 2001-09-09 01:46Z\n1 user"),
              std::string::npos)
        << list;
    EXPECT_EQ(station.read("USERS.VRD"), raw); // a list changes nothing
    tool("set W1XYZ BBS");
    EXPECT_EQ(on_disk(), "W1XYZ:0108 0");
}

TEST_F(users_tool_e2e, a_station_another_program_holds_is_left_alone) {
    tool("add W1XYZ");
    const std::string before = station.read("USERS.VRD");
    long holder = 0;
    ASSERT_EQ(station_lock(&holder), LOCK_TAKEN); // this test stands for the running mailbox
    for (const char* args : {"list", "set W1XYZ PRIV", "remove W1XYZ"}) {
        const std::string out = tool(args);
        EXPECT_NE(out.find("is in use: process " + std::to_string(::getpid()) + " holds HFMBX.LCK"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("status=4\n"), std::string::npos) << out;
    }
    EXPECT_EQ(station.read("USERS.VRD"), before);

    // A mailbox started in the held station refuses before it touches anything.
    const std::string mbx = sh("cd " + quoted(station.path()) + " && " + binary_dir() +
                               "/hfmbx-pk232 2>&1 </dev/null; echo \"status=$?\"");
    EXPECT_NE(mbx.find("this station directory is in use: process " + std::to_string(::getpid())),
              std::string::npos)
        << mbx;
    EXPECT_NE(mbx.find("status=1\n"), std::string::npos) << mbx;
    EXPECT_FALSE(station.exists("MESSAGES"));

    station_unlock();
    EXPECT_NE(tool("set W1XYZ PRIV").find("status=0\n"), std::string::npos);
}

// Run as root on a station of another user: the new register keeps the
// owner and mode of the old one, and a lock file the tool creates belongs to
// the station's owner, so the mailbox running as that user still starts.
TEST_F(users_tool_e2e, run_as_root_the_files_it_writes_stay_the_stations) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    ASSERT_NE(tool("add W1XYZ").find("status=0\n"), std::string::npos);
    const uid_t op = 65534; // the station's own user (nobody here)
    const std::string reg = station.path() + "/USERS.VRD";
    ASSERT_EQ(::chown(station.path().c_str(), op, op), 0);
    ASSERT_EQ(::chown(reg.c_str(), op, op), 0);
    ASSERT_EQ(::chmod(reg.c_str(), 0640), 0);
    ::unlink((station.path() + "/HFMBX.LCK").c_str());
    const std::string out = tool("set W1XYZ PRIV");
    EXPECT_NE(out.find("status=0\n"), std::string::npos) << out;
    struct stat st {};
    ASSERT_EQ(::stat(reg.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, op);
    EXPECT_EQ(st.st_gid, op);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat((station.path() + "/HFMBX.LCK").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, op);
    EXPECT_NE(on_disk().find("W1XYZ:0002"), std::string::npos) << on_disk();
    ASSERT_EQ(::chown(station.path().c_str(), 0, 0), 0); // for the clean-up
}

TEST_F(users_tool_e2e, a_directory_without_a_configuration_is_no_station) {
    scratch_dir other;
    const std::string out = sh(std::string(binary_dir()) + "/tools/users/hfmbx-users -d " +
                               quoted(other.path()) + " list 2>&1; echo \"status=$?\"");
    EXPECT_NE(out.find("is not a station directory"), std::string::npos) << out;
    EXPECT_NE(out.find("status=5\n"), std::string::npos) << out;
}

} // namespace
