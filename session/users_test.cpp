// The user register on real files in a scratch station directory.
#include "program/err_log_instead.h"
#include "program/reset.h"
#include "session/users.h"

#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "store/msdir.h"
#include "store/store_state.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only the fields a test sets for one stored record; everything else keeps user_rec's defaults.
struct record_spec {
    uint16_t flags;
    const char* call;
    uint32_t last_login;
};

// Encodes one record to exactly USER_REC_SIZE bytes, so tests can assemble a file record by
// record. strncpy takes at most sizeof call - 1 characters.
std::string raw_record(const record_spec& s) {
    unsigned char raw[USER_REC_SIZE];
    user_rec r;
    r.flags = s.flags;
    std::strncpy(r.call, s.call, sizeof r.call - 1);
    r.last_login = s.last_login;
    user_encode(r, raw);
    return std::string(reinterpret_cast<char*>(raw), USER_REC_SIZE);
}

// Each test runs in its own scratch station directory and starts from reset_all. TearDown drops
// the register state without closing it.
class Users : public ::testing::Test {
  protected:
    scratch_dir station;
    void SetUp() override { reset_all(); }
    void TearDown() override { users_reset(); }
    // Records are written back to back, followed by `tail`. A tail shorter than a record stands
    // for a record cut off by a kill.
    static void write_file(const std::vector<std::string>& records, const std::string& tail = "") {
        std::ofstream f("USERS.VRD", std::ios::binary);
        for (auto& r : records) f << r;
        f << tail;
    }
    // The whole file as a string, so tests can compare files byte for byte before and after.
    static std::string file_bytes(const char* name = "USERS.VRD") {
        std::ifstream f(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // The call signs in USERS.VRD, in file order.
    static std::vector<std::string> file_calls() {
        std::string b = file_bytes();
        std::vector<std::string> calls;
        // The loop stops at the last whole record, so a torn tail is never decoded.
        for (size_t i = 0; i + USER_REC_SIZE <= b.size(); i += USER_REC_SIZE) {
            user_rec r;
            user_decode(reinterpret_cast<const unsigned char*>(b.data() + i), r);
            calls.emplace_back(r.call);
        }
        return calls;
    }
};

// The layout is flags at offset 0 (2 bytes), call at 2 (8 bytes), last_login at 10, next_l at 14
// and next_lb at 18 (4 bytes each), 22 bytes in all, every number little-endian.
TEST(UserRecord, FieldsAtTheirOffsetsLittleEndian) {
    user_rec r;
    r.flags = 0x8012;
    std::strcpy(r.call, "KA1BCDE");
    r.last_login = 0xF0000001LL; // beyond 2038: stored unsigned
    r.next_l = 0x01020304;
    r.next_lb = -2;
    unsigned char raw[USER_REC_SIZE];
    user_encode(r, raw);
    // last_login 0xF0000001 is stored as 01 00 00 F0, next_l 0x01020304 as 04 03 02 01, and
    // next_lb -2 as FE FF FF FF.
    const unsigned char want[USER_REC_SIZE] = {0x12, 0x80, 'K',  'A',  '1',  'B',  'C', 'D',
                                               'E',  0,    0x01, 0,    0,    0xF0, 4,   3,
                                               2,    1,    0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(raw, want, USER_REC_SIZE));
    user_rec back;
    user_decode(raw, back);
    EXPECT_EQ(back.flags, r.flags);
    EXPECT_STREQ(back.call, "KA1BCDE");
    EXPECT_EQ(back.last_login, 0xF0000001LL);
    EXPECT_EQ(back.next_l, r.next_l);
    EXPECT_EQ(back.next_lb, -2);
    // A call field that fills all 8 bytes is cut to 7.
    raw[9] = 'X';
    user_decode(raw, back);
    EXPECT_STREQ(back.call, "KA1BCDE");
}

// With no USERS.VRD, user_open creates an empty one, and lookups then find nothing.
TEST_F(Users, MissingFileIsCreatedEmpty) {
    user_open();
    EXPECT_TRUE(fs::exists("USERS.VRD"));
    EXPECT_EQ(user_count(), 0);
    char call[] = "N1XYZ";
    EXPECT_EQ(find_user(call, nullptr), 0);
}

// Of five records, only three are counted: " OLD" and "n1low" are the free records, and the 10 'Z'
// bytes are not a whole record. Any of these sets user_dirty, so close rewrites the file.
TEST_F(Users, FreeRecordsAndTornTailVanishAtTheSortedRewrite) {
    write_file({raw_record({0, "W1AW", 100}), raw_record({0, " OLD", 0}),
                raw_record({0x0400, "K1ABC", 200}), raw_record({0, "n1low", 0}),
                raw_record({0, "AA1A", 300})},
               std::string(10, 'Z'));
    user_open();
    EXPECT_EQ(user_count(), 3);
    EXPECT_EQ(users.user_dirty, 1);
    char call[] = "K1ABC";
    ASSERT_EQ(find_user(call, nullptr), 1);
    EXPECT_EQ(users.user_rec.flags, 0x0400); // unknown bits kept
    user_close();
    // After the rewrite only the three users remain, in call order, and the file is exactly three
    // records long.
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"AA1A", "K1ABC", "W1AW"}));
    EXPECT_EQ(file_bytes().size(), 3u * USER_REC_SIZE);
    // The rewrite goes through the scratch file USRSCR.S$, which is gone once it succeeds.
    EXPECT_FALSE(fs::exists("USRSCR.S$"));
}

// W1AW before K1ABC is not sorted, yet with no free record or torn tail user_dirty stays 0. Close
// then leaves the order as it was: unsorted order alone causes no rewrite.
TEST_F(Users, CleanFileIsNotRewritten) {
    write_file({raw_record({0, "W1AW", 1}), raw_record({0, "K1ABC", 2})});
    user_open();
    EXPECT_EQ(users.user_dirty, 0);
    user_close();
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"W1AW", "K1ABC"}));
}

// Each row gives the mars setting, the call passed in, the call as find_user leaves it in the
// buffer, what it puts in `out`, and the result. With mars 0 a call is cut to six characters, with
// mars 1 to seven.
TEST_F(Users, LookupCutsByPersonality) {
    struct row {
        int16_t mars;
        const char* call;
        const char* cut;
        const char* out;
        int16_t found;
    } rows[] = {
        {0, "KA1BCDE", "KA1BCD", "KA1BCD", 1}, // registered as KA1BCD below
        {1, "KA1BCDE", "KA1BCDE", "A1BCDE", 0},
        {1, "KA1BCDEF", "KA1BCDE", "A1BCDE", 0},
        {0, "K1A", "K1A", "K1A", 0},
        {0, "K1", "K1", "", 0}, // too short: not looked up, out untouched
    };
    // KA1BCDE is registered under mars as reset_all left it, which stores it as KA1BCD, the call
    // the first row finds.
    user_open();
    char reg[] = "KA1BCDE";
    char out[7] = "";
    user_register(reg, out);
    EXPECT_STREQ(out, "KA1BCD");
    for (const auto& r : rows) {
        settings.mars = r.mars;
        // The buffer holds the eight-character row. `o` starts empty, so a row that is never
        // looked up shows as untouched.
        char call[16], o[7] = "";
        std::strcpy(call, r.call);
        EXPECT_EQ(find_user(call, o), r.found) << r.call;
        EXPECT_STREQ(call, r.cut) << r.call;
        EXPECT_STREQ(o, r.out) << r.call;
    }
}

TEST_F(Users, RegistrationRules) {
    // core.now is the time user_register stores as last_login, checked below as 5000.
    core.now = 5000;
    user_open();
    char out[7];
    char k1a[] = "K1A";
    user_register(k1a, out);
    EXPECT_EQ(user_count(), 0); // a 3-character call is looked up, never added
    // With mars 1, registering a nine-character call cuts the caller's buffer to seven characters
    // and stores that.
    settings.mars = 1;
    char seven[] = "KA1BCDEFG";
    user_register(seven, out);
    EXPECT_STREQ(seven, "KA1BCDE");
    EXPECT_EQ(user_count(), 1);
    char again[] = "KA1BCDE";
    user_register(again, out);
    EXPECT_EQ(user_count(), 1); // known: not added twice
    char call[] = "KA1BCDE";
    ASSERT_EQ(find_user(call, out), 1);
    EXPECT_EQ(users.user_rec.last_login, 5000);
    EXPECT_EQ(users.user_rec.flags, 0);
    // A call that would read back as a free record is refused.
    std::strcpy(users.user_rec.call, "-W1AW");
    EXPECT_EQ(user_add(out), 0);
}

// Each user_register appends its record and commits it at once. The file keeps arrival order until
// user_close sorts it.
TEST_F(Users, AdditionsAreSortedAtCloseAndSurviveAKill) {
    write_file({raw_record({0, "W1AW", 1})});
    user_open();
    char out[7];
    for (const char* c : {"N1XYZ", "AB1CD", "K1ABC"}) {
        char call[8];
        std::strcpy(call, c);
        user_register(call, out);
    }
    // Appended and committed at once: a kill now loses nobody.
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"W1AW", "N1XYZ", "AB1CD", "K1ABC"}));
    user_close();
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"AB1CD", "K1ABC", "N1XYZ", "W1AW"}));
}

// user_set_expert and user_stamp write the found record in place. Reopening after users_reset,
// with no close, still sees both changes. user_set_expert returns 1 after setting the flag on a
// known user, and 0 for an unknown call or when it clears the flag.
TEST_F(Users, ChangesAreWrittenInPlace) {
    write_file({raw_record({0, "K1ABC", 10}), raw_record({0, "W1AW", 10})});
    core.now = 777;
    user_open();
    EXPECT_EQ(user_set_expert("K1ABC", 1), 1);
    EXPECT_EQ(user_set_expert("N0NE", 1), 0);
    user_stamp("W1AW");
    users_reset(); // as a kill would: no close
    user_open();
    char call[] = "K1ABC";
    ASSERT_EQ(find_user(call, nullptr), 1);
    EXPECT_EQ(users.found_flags, UF_EXPERT);
    // Setting the expert flag left last_login at 10; only user_stamp moved W1AW's to core.now,
    // 777.
    EXPECT_EQ(users.user_rec.last_login, 10);
    EXPECT_EQ(user_set_expert("K1ABC", 0), 0);
    EXPECT_EQ(users.found_flags, 0);
    char w[] = "W1AW";
    ASSERT_EQ(find_user(w, nullptr), 1);
    EXPECT_EQ(users.user_rec.last_login, 777);
}

// A lookup that finds nothing leaves no record to write: user_write then
// never puts the call looked up over the user found before.
TEST_F(Users, WriteAfterAFailedLookupLeavesTheUserFoundBefore) {
    write_file({raw_record({0, "K1ABC", 10}), raw_record({0, "W1AW", 20})});
    const std::string before = file_bytes();
    user_open();
    const char* misses[] = {"N0NE", "AB"}; // not registered; too short to look up
    for (const char* miss : misses) {
        char found[] = "K1ABC", other[8];
        ASSERT_EQ(find_user(found, nullptr), 1);
        std::strcpy(other, miss);
        ASSERT_EQ(find_user(other, nullptr), 0);
        // The flag is changed on whatever record the register holds after the miss. Because the
        // miss leaves no record to write, user_write must leave the file byte for byte.
        users.user_rec.flags = UF_EXPERT;
        user_write();
        EXPECT_EQ(file_bytes(), before) << miss;
    }
    user_close();
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"K1ABC", "W1AW"}));
}

// UF_PRIV is added to found_flags only when settings.privcall names the call. It is never stored:
// user_rec.flags stays UF_EXPERT, and the stored flags field is unchanged after a stamp and a
// close.
TEST_F(Users, PrivilegedCallComesFromTheSetting) {
    write_file({raw_record({UF_EXPERT, "K1ABC", 1}), raw_record({0, "W1AW", 1})});
    const std::string before = file_bytes();
    user_open();
    char a[] = "K1ABC", w[] = "W1AW";
    ASSERT_EQ(find_user(a, nullptr), 1);
    EXPECT_EQ(users.found_flags, UF_EXPERT); // no PRIVCALL: nobody is privileged
    std::strcpy(settings.privcall, "K1ABC");
    ASSERT_EQ(find_user(a, nullptr), 1);
    EXPECT_EQ(users.found_flags, UF_EXPERT | UF_PRIV);
    EXPECT_EQ(users.user_rec.flags, UF_EXPERT);
    ASSERT_EQ(find_user(w, nullptr), 1);
    EXPECT_EQ(users.found_flags, 0);
    user_stamp("W1AW");
    user_close();
    EXPECT_EQ(file_bytes().substr(0, 2), before.substr(0, 2)); // stored flags unchanged
}

// K10AB to K19AB logged in 10 seconds before now; K20AB and K21AB three days before. With the
// second argument 2, only the ten recent users are listed. A first argument of 1 starts the list
// and 0 continues it. Each call is padded to eight columns, nine to a line, and each line ends in
// CR LF.
TEST_F(Users, HeardListInLinesOfNine) {
    const uint32_t day = 86400, now = 100 * day;
    std::vector<std::string> recs;
    for (int i = 0; i < 12; ++i) {
        std::string call = "K" + std::to_string(i + 10) + "AB";
        recs.push_back(raw_record({0, call.c_str(), i < 10 ? now - 10 : now - 3 * day}));
    }
    write_file(recs);
    core.now = now;
    user_open();
    // Three stamps of one user still list K10AB once, at the start of the first line.
    for (int i = 0; i < 3; ++i) user_stamp("K10AB"); // three logins today
    const char* l1 = users_heard_line(1, 2);
    ASSERT_NE(l1, nullptr);
    EXPECT_STREQ(l1,
                 "K10AB   K11AB   K12AB   K13AB   K14AB   K15AB   K16AB   K17AB   K18AB   \r\n");
    const char* l2 = users_heard_line(0, 2);
    ASSERT_NE(l2, nullptr);
    EXPECT_STREQ(l2, "K19AB   \r\n");
    // After the last line the list returns null until it is restarted.
    EXPECT_EQ(users_heard_line(0, 2), nullptr);
    EXPECT_NE(users_heard_line(1, 5), nullptr); // restart with a wider window
}

// One free record among 1500 users makes close rewrite the whole file. Every user must survive it,
// plus one registered after opening.
TEST_F(Users, ThousandsOfUsersAreAllKept) {
    std::vector<std::string> recs;
    for (int i = 0; i < 1500; ++i) {
        char call[8];
        // %04d makes K0000Z to K1499Z, and the zero padding keeps text order equal to number
        // order.
        std::snprintf(call, sizeof call, "K%04dZ", i);
        recs.push_back(raw_record({0, call, 1}));
    }
    recs.push_back(raw_record({0, "", 0})); // one free record: the file is rewritten
    write_file(recs);
    user_open();
    EXPECT_EQ(user_count(), 1500);
    char last[] = "K1499Z", out[7];
    EXPECT_EQ(find_user(last, out), 1);
    char extra[] = "W1AW";
    user_register(extra, out);
    user_close();
    auto calls = file_calls();
    ASSERT_EQ(calls.size(), 1501u);
    EXPECT_EQ(calls.front(), "K0000Z");
    // Sorted, "K0000Z" comes first, and "W1AW" comes last because 'W' sorts after 'K'.
    EXPECT_EQ(calls.back(), "W1AW");
}

TEST_F(Users, FailedRewriteLeavesTheRegisterWhole) {
    write_file({raw_record({0, "W1AW", 1}), raw_record({0, "", 0}), raw_record({0, "K1ABC", 1})});
    const std::string before = file_bytes();
    // A directory under the scratch file's name makes creating the scratch file fail.
    fs::create_directory("USRSCR.S$"); // the scratch file cannot be created
    user_open();
    user_close();
    // The failed rewrite leaves USERS.VRD exactly as it was, free record included.
    EXPECT_EQ(file_bytes(), before);
    EXPECT_TRUE(fs::is_directory("USRSCR.S$"));
    fs::remove("USRSCR.S$");
    user_open(); // the next close succeeds
    // The free record makes the next open dirty again, so the following close retries the rewrite,
    // and this time it succeeds.
    EXPECT_EQ(user_count(), 2);
    user_close();
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"K1ABC", "W1AW"}));
}

// A change that cannot be written in place (or not synced) is not taken as
// written: it goes to the error log, which restarts the program.
TEST_F(Users, AFailedRecordWriteGoesToTheErrorLog) {
    // With the fake process, the restart after err_log shows up as a thrown process_exit instead
    // of ending the test run.
    fake_process proc;
    fake_clock clk; // the wait before the restart passes at once
    process_install(&proc);
    clock_install(&clk);
    // One case where the write fails, and one where the write succeeds but the sync fails.
    const struct { int write, sync; } faults[] = {{1, 0}, {0, 1}};
    for (const auto& f : faults) {
        write_file({raw_record({0, "K1ABC", 10})});
        // ERRLOG is removed first, so the search below sees only this case's message.
        fs::remove("ERRLOG");
        user_open();
        fake_files disk;
        disk.fail_write = f.write;
        disk.fail_sync = f.sync;
        files_install(&disk);
        EXPECT_THROW(user_stamp("K1ABC"), process_exit);
        // The real file system is put back before checking, so file_bytes reads the real ERRLOG.
        files_install(nullptr);
        EXPECT_EQ(disk.failed, 1);
        EXPECT_NE(file_bytes("ERRLOG").find("In user_write () write failure"), std::string::npos);
        // The register is dropped without a close, as the restart would leave it, before the next
        // case rebuilds the file.
        users_reset();
    }
    process_install(nullptr);
    clock_install(nullptr);
}

// The rewrite in the fault sweep (tests/support/fault_sweep.h): whichever
// call fails, USERS.VRD is either the register as it was or the whole new
// one, sorted, never a part, and the scratch file never stays behind. (A
// rewrite that fails is not reported: nothing is lost, and the next close
// tries again.)
TEST_F(Users, RewriteOnAFailingDiskLeavesTheRegisterWhole) {
    // The free record first makes open dirty, so close rewrites. Calls are stored in descending
    // order, K0899Z down to K0000Z, so a finished rewrite must start with K0000Z.
    std::vector<std::string> records{raw_record({0, "", 0})}; // a free record: rewritten
    std::vector<std::string> calls;
    for (int i = 0; i < 900; ++i) { // 19800 bytes: several writes
        char call[8];
        std::snprintf(call, sizeof call, "K%04dZ", 899 - i);
        records.push_back(raw_record({0, call, 1}));
        calls.emplace_back(call);
    }
    fake_process proc;
    fake_clock clk;
    process_install(&proc);
    clock_install(&clk);
    std::string before;
    sweep_row row;
    row.name = "register rewrite";
    // build runs before each fault point: a fresh register, file and `before` snapshot. e.users
    // lists the 900 calls the sweep expects to find.
    row.build = [&] {
        users_reset();
        fs::create_directory("MESSAGES");
        write_file(records);
        before = file_bytes();
        user_open();
        station_expect e;
        e.users = calls;
        return e;
    };
    row.op = [] { user_close(); };
    // A failed rewrite is never reported, so no restart may happen. The file must be the untouched
    // original or the whole sorted new one.
    row.check = [&](const fake_files& disk, bool restarted, const station_found&) {
        EXPECT_FALSE(restarted);
        // Removed, unless the disk died and refuses that too.
        if (!disk.all_later) {
            EXPECT_FALSE(fs::exists("USRSCR.S$"));
        }
        // The original file is accepted only when a fault actually occurred; otherwise the rewrite
        // must have finished.
        if (file_bytes() == before && disk.failed) return;
        const auto now = file_calls();
        EXPECT_EQ(now.size(), 900u);
        EXPECT_EQ(now.front(), "K0000Z");
    };
    EXPECT_GT(sweep(row), 0);
    users_reset();
    store_reset();
    process_install(nullptr);
    clock_install(nullptr);
}

// A register file in memory whose first write fails (a disk that was full
// for a moment).
struct flaky_file {
    // `data` is the file's contents and `pos` the stream offset. fail_next makes only the first
    // write return -1; each later write lands at pos and grows data as needed.
    std::string data;
    long pos = 0;
    bool fail_next = true;
    // Builds a glibc fopencookie stream over this object. Reads return 0 (end of file), seeks set
    // pos from SEEK_SET, SEEK_CUR or the end of data, and close does nothing.
    FILE* open() {
        cookie_io_functions_t io{[](void*, char*, size_t) -> ssize_t { return 0; },
                                 [](void* c, const char* b, size_t n) -> ssize_t {
                                     auto* f = static_cast<flaky_file*>(c);
                                     if (f->fail_next) {
                                         f->fail_next = false;
                                         return -1;
                                     }
                                     if (f->data.size() < static_cast<size_t>(f->pos) + n)
                                         f->data.resize(static_cast<size_t>(f->pos) + n);
                                     f->data.replace(static_cast<size_t>(f->pos), n, b, n);
                                     f->pos += static_cast<long>(n);
                                     return static_cast<ssize_t>(n);
                                 },
                                 [](void* c, off64_t* p, int whence) {
                                     auto* f = static_cast<flaky_file*>(c);
                                     f->pos = static_cast<long>(whence == SEEK_SET ? *p
                                                                : whence == SEEK_CUR
                                                                    ? f->pos + *p
                                                                    : f->data.size() + *p);
                                     *p = f->pos;
                                     return 0;
                                 },
                                 [](void*) { return 0; }};
        FILE* fp = fopencookie(this, "r+", io);
        // Unbuffered, so each fwrite reaches the write function at once and its failure belongs to
        // that call.
        std::setvbuf(fp, nullptr, _IONBF, 0);
        return fp;
    }
};

// The failure is reported (err_log; here handed on as a tool would take it,
// without the restart).
TEST_F(Users, OneFailedWriteDoesNotStopLaterRegistrations) {
    // The real register is opened, then its FILE is swapped for the flaky one, so the first
    // user_add write fails.
    user_open();
    std::fclose(users.users_fp);
    flaky_file disk;
    users.users_fp = disk.open();
    static std::string reported;
    // The hook keeps the text and throws process_exit to stop the operation without a restart.
    // `reported` is static because a lambda with no captures can only reach static storage.
    err_log_instead = [](const char* text) {
        reported = text;
        throw process_exit{0};
    };
    char out[7], first[] = "K1ABC", second[] = "W1AW";
    EXPECT_THROW(user_register(first, out), process_exit);
    err_log_instead = nullptr;
    EXPECT_EQ(reported, "In user_add () write failure");
    EXPECT_EQ(user_count(), 0); // the write failed: not registered
    user_register(second, out);
    EXPECT_EQ(user_count(), 1);
    // user_add adds whichever call sits in users.user_rec, and returns 1 when its write succeeds.
    std::strcpy(users.user_rec.call, "N1XYZ");
    EXPECT_EQ(user_add(out), 1);
    EXPECT_EQ(user_count(), 2);
    ASSERT_GE(disk.data.size(), 2u * USER_REC_SIZE);
    // The failed K1ABC write left no bytes, so W1AW's call field starts at offset 2 of the first
    // record. The five bytes compared include its terminator.
    EXPECT_EQ(disk.data.substr(2, 5), std::string("W1AW", 5));
    EXPECT_EQ(disk.data.substr(USER_REC_SIZE + 2, 6), std::string("N1XYZ", 6));
}

// "PART" is a four-byte torn tail. The next registration is written at the end of the last whole
// record, over the tail, so a reopen counts two users and no fragment.
TEST_F(Users, TornTailIsOverwrittenByTheNextUser) {
    write_file({raw_record({0, "W1AW", 1})}, "PART");
    user_open();
    char call[] = "K1ABC", out[7];
    user_register(call, out);
    users_reset(); // killed before any close
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"W1AW", "K1ABC"}));
    user_open();
    EXPECT_EQ(user_count(), 2);
}

} // namespace

namespace {

// The list marks come from the message directory, so MESSAGES and MSDIR must exist. Two
// get_message_number calls happen before the user registers.
TEST_F(Users, ListMarksFollowTheLastMessageNumber) {
    std::filesystem::create_directory("MESSAGES");
    store_reset();
    open_mcf();
    get_message_number();
    get_message_number();
    user_open();
    char call[] = "K1ABC", out[7];
    user_register(call, out);
    EXPECT_EQ(user_next_l("K1ABC"), 0); // a new user's first L lists everything
    user_set_next_l("K1ABC");
    // After two numbers, user_set_next_l stores 3. After one more, user_set_next_lb stores 4 while
    // next_l keeps 3: each setter writes only its own mark.
    EXPECT_EQ(user_next_l("K1ABC"), 3);
    EXPECT_EQ(user_next_lb("K1ABC"), 0);
    get_message_number();
    user_set_next_lb("K1ABC");
    EXPECT_EQ(user_next_lb("K1ABC"), 4);
    EXPECT_EQ(user_next_l("K1ABC"), 3);
    user_set_next_l("N0NE"); // not registered: nothing is written
    EXPECT_EQ(user_next_l("N0NE"), 0);
    // Closes the message directory opened here, so the next test starts without it.
    store_reset();
}

} // namespace
