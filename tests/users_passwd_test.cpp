// hfmbx-users passwd and nopasswd in-process: NETUSERS holds a hash that
// checks the password, mode 0600; the password and the hash are never
// printed; a file that others may read is refused and left alone.
#include "controller/tcp/netusers.h"
#include "controller/tcp/password.h"
#include "tools/users/users_tool.h"

#include "platform/secret_input.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each run() sets this before calling the tool; the value "<eof>" makes the hook fail as a
// standard input with no password would.
std::string typed; // what the operator "types" for the next passwd

// Installed in place of read_secret, so passwd gets a password without a terminal; the first
// argument is ignored. An empty string is handed back as a success, so the tool's own refusal of
// an empty password is what the test reaches.
bool typed_password(const char*, std::string& out, std::string& why) {
    if (typed == "<eof>") {
        why = "no password on standard input";
        return false;
    }
    out = typed;
    return true;
}

struct passwd_test : ::testing::Test {
    scratch_dir station;
    std::string out, err;
    // Every test here works on a fresh station holding only ORBE.CNF, so NETUSERS is first written
    // by the tool itself.
    void SetUp() override {
        station.write("ORBE.CNF", "MYCALL=N0CALL\r\nAMTPORT=-1\r\n");
        users_tool_password = typed_password;
    }
    // The hook is global, so read_secret goes back before the next test in the binary runs.
    void TearDown() override { users_tool_password = read_secret; }
    // out and err are cleared first, so each check sees only this call's answers.
    int run(std::vector<std::string> args, const std::string& pw = "") {
        typed = pw;
        out.clear();
        err.clear();
        return users_tool(station.path(), args, out, err);
    }
    // Gives "" when the call has no entry; a NETUSERS that cannot be read fails the test and still
    // gives "".
    std::string hash_of(const std::string& call) {
        std::vector<net_entry> e;
        std::string why;
        EXPECT_TRUE(net_file_read(station.path() + "/NETUSERS", e, why)) << why;
        const net_entry* n = net_file_find(e, call);
        return n ? n->rest : "";
    }
};

TEST_F(passwd_test, passwd_keeps_a_hash_that_checks_the_password_and_prints_neither) {
    ASSERT_EQ(run({"passwd", "w1xyz"}, "first secret"), UT_OK) << err;
    EXPECT_EQ(out, "W1XYZ may log in over the network\n");
    ASSERT_EQ(run({"passwd", "K9ABC"}, "other"), UT_OK) << err;
    const std::string h = hash_of("W1XYZ");
    EXPECT_TRUE(pw_verify(h, "first secret"));
    EXPECT_EQ(station.read("NETUSERS").find("first secret"), std::string::npos);
    // Masking with perms::all keeps only the permission bits, so the mode must be exactly 0600.
    EXPECT_EQ(fs::status(station.path() + "/NETUSERS").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A new password replaces the old; the other call keeps its own.
    ASSERT_EQ(run({"passwd", "W1XYZ"}, "second"), UT_OK) << err;
    EXPECT_TRUE(pw_verify(hash_of("W1XYZ"), "second"));
    EXPECT_FALSE(pw_verify(hash_of("W1XYZ"), "first secret"));
    EXPECT_TRUE(pw_verify(hash_of("K9ABC"), "other"));
    // Neither the new password nor anything shaped like an argon2 hash may appear in what the tool
    // printed.
    EXPECT_EQ((out + err).find("second"), std::string::npos);
    EXPECT_EQ((out + err).find("$argon2"), std::string::npos);

    ASSERT_EQ(run({"nopasswd", "W1XYZ"}), UT_OK) << err;
    EXPECT_EQ(out, "W1XYZ can no longer log in over the network\n");
    EXPECT_EQ(hash_of("W1XYZ"), "");
    EXPECT_TRUE(pw_verify(hash_of("K9ABC"), "other"));
    EXPECT_FALSE(station.exists("NETUSERS.NEW"));
}

TEST_F(passwd_test, refusals_leave_netusers_as_it_was) {
    ASSERT_EQ(run({"passwd", "W1XYZ"}, "secret"), UT_OK) << err;
    const std::string before = station.read("NETUSERS");
    struct row {
        const char* name;
        std::vector<std::string> args;
        const char* pw;
        int status;
        const char* says;
    };
    const row rows[] = {
        {"no call", {"passwd"}, "x", UT_USAGE, "passwd takes one call"},
        {"not a call", {"passwd", "W1-XY"}, "x", UT_REFUSED, "a call holds 3 to 7 letters"},
        {"empty password", {"passwd", "W1XYZ"}, "", UT_REFUSED, "an empty password is no password"},
        {"no input", {"passwd", "W1XYZ"}, "<eof>", UT_REFUSED, "no password on standard input"},
        {"nopasswd of a call without one",
         {"nopasswd", "N0NE"},
         "",
         UT_REFUSED,
         "N0NE has no network password"},
    };
    // Every refusal, usage errors included, must leave NETUSERS byte for byte as the first passwd
    // wrote it.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(run(r.args, r.pw), r.status);
        EXPECT_NE(err.find(r.says), std::string::npos) << err;
        EXPECT_EQ(station.read("NETUSERS"), before);
    }
    // A file that others may read is not trusted, nor written.
    fs::permissions(station.path() + "/NETUSERS", fs::perms::group_read, fs::perm_options::add);
    // With group_read added the mode is 0640; this ends in UT_FAILED, not UT_REFUSED, and the file
    // stays as it was.
    EXPECT_EQ(run({"passwd", "W1XYZ"}, "new"), UT_FAILED);
    EXPECT_NE(err.find("NETUSERS may be read by others (mode 0640)"), std::string::npos) << err;
    EXPECT_EQ(station.read("NETUSERS"), before);
}

} // namespace
