// The fault sweep driver and the checks of a fresh start.
#include "tests/support/fault_sweep.h"

#include "platform/process.h"
#include "session/users.h"
#include "store/msdir.h"
#include "store/scrub.h"
#include "store/store_state.h"
#include "tests/support/msdir_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// Each kind pairs the fake_files member that sweep sets to the number of the call to fail with the
// member that counts calls of that kind.
const fault_kind fault_kinds[5] = {{"write", &fake_files::fail_write, &fake_files::writes},
                                   {"sync", &fake_files::fail_sync, &fake_files::syncs},
                                   {"rename", &fake_files::fail_rename, &fake_files::renames},
                                   {"link", &fake_files::fail_link, &fake_files::links},
                                   {"remove", &fake_files::fail_remove, &fake_files::removes}};
// The first two modes fail only the chosen call. The third also sets and_later, so later calls of
// that kind fail too. Only the fourth sets all_later, which fails every later call of every kind.
const fault_mode fault_modes[4] = {{"EIO", EIO, false, false},
                                   {"ENOSPC", ENOSPC, false, false},
                                   {"full from then on", ENOSPC, true, false},
                                   {"dead from then on", EIO, true, true}};

// The disk is installed only for the length of op. A process_exit thrown from op counts as the
// restart, and the disk is taken off after a normal return and after that catch alike.
bool run_on(fake_files& disk, const std::function<void()>& op) {
    bool restarted = false;
    files_install(&disk);
    try {
        op();
    } catch (const process_exit&) {
        restarted = true;
    }
    files_install(nullptr);
    return restarted;
}

// A missing or unreadable file reads as an empty string, so ERRLOG's absence and emptiness look
// the same to callers.
std::string file_text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<int32_t, mscb> records_on_disk() {
    return msdir_by_number(".");
}

namespace {

// Checks the directory as a fresh start finds it. Record i must say it sits at (i + 1) ×
// MSCB_SIZE: the third record (i = 2) says 3 × MSCB_SIZE, since byte 0 holds the header. Numbers
// must rise strictly. A message that existed keeps its exact text, and every record not cancelled
// has a file as long as its size field.
void check_directory(const station_expect& e, station_found& found) {
    const msdir_image dir = read_msdir(".");
    ASSERT_TRUE(dir.has_header);
    ASSERT_EQ(dir.torn, 0);
    // The issued counter may only have grown past the last number issued before the operation.
    EXPECT_GE(last_message_number(), e.last);
    int32_t prev = 0;
    for (size_t i = 0; i < dir.records.size(); ++i) {
        const mscb& m = dir.records[i];
        EXPECT_EQ(m.dir_pos, static_cast<int32_t>((i + 1) * MSCB_SIZE));
        EXPECT_GT(m.number, prev) << "out of order or on two records"; // none twice
        prev = m.number;
        found.listed[m.number] = m;
        const std::string name = "MESSAGES/" + std::to_string(m.number);
        const bool cancelled = m.flags & MS_CANCELLED;
        const auto known = e.texts.find(m.number);
        if (known != e.texts.end()) {
            EXPECT_EQ(file_text(name), known->second) << name;
        } else {
            // Filed by the operation: a new number, and whole unless cancelled.
            EXPECT_GT(m.number, e.last) << "a record that was not there before";
            if (!cancelled) {
                EXPECT_TRUE(std::filesystem::exists(name)) << name;
            }
        }
        if (!cancelled) {
            EXPECT_EQ(file_text(name).size(), m.size) << name << " (its record's size)";
        }
    }
}

// Each kept number must still be listed. A number that is no longer listed must still have its
// text as the first text.size() bytes of MESSAGES/n, or of ARCHIVE/n when MESSAGES/n is gone.
void check_dropped(const station_expect& e, const station_found& found) {
    for (int32_t n : e.kept) EXPECT_EQ(found.listed.count(n), 1u) << "not listed: " << n;
    for (const auto& [n, text] : e.texts) {
        if (found.listed.count(n)) continue;
        // Dropped: its text is in MESSAGES or in ARCHIVE (an archive note may follow).
        const std::string msg = "MESSAGES/" + std::to_string(n);
        const std::string arc = "ARCHIVE/" + std::to_string(n);
        const bool in_msg = std::filesystem::exists(msg);
        EXPECT_EQ(file_text(in_msg ? msg : arc).substr(0, text.size()), text) << n;
    }
}

// The next number must be positive and above every listed number, and have no file in MESSAGES or
// ARCHIVE, so a fresh start cannot reissue a number still on disk.
void check_next_number(const station_found& found) {
    const int32_t next = get_message_number();
    ASSERT_GT(next, 0);
    EXPECT_TRUE(found.listed.empty() || next > found.listed.rbegin()->first) << next;
    EXPECT_FALSE(std::filesystem::exists("MESSAGES/" + std::to_string(next))) << next;
    EXPECT_FALSE(std::filesystem::exists("ARCHIVE/" + std::to_string(next))) << next;
}

// USERS.VRD must split into whole records, and each used call must appear once. Every expected
// call must be both in the file and found by find_user, whose result must be 1.
void check_register(const station_expect& e) {
    const std::string reg = file_text("USERS.VRD");
    EXPECT_EQ(reg.size() % USER_REC_SIZE, 0u) << "USERS.VRD: a torn record";
    std::set<std::string> on_disk;
    for (size_t i = 0; i + USER_REC_SIZE <= reg.size(); i += USER_REC_SIZE) {
        user_rec r;
        user_decode(reinterpret_cast<const unsigned char*>(reg.data()) + i, r);
        if (user_call_used(r.call)) {
            EXPECT_TRUE(on_disk.insert(r.call).second) << "twice: " << r.call;
        }
    }
    for (const std::string& call : e.users) {
        EXPECT_EQ(on_disk.count(call), 1u) << "user lost: " << call;
        // The call is copied into a 16-byte array for find_user; snprintf cuts a longer call to 15
        // characters.
        char c[16], out[8];
        std::snprintf(c, sizeof c, "%s", call.c_str());
        EXPECT_EQ(find_user(c, out), 1) << "user lost: " << call;
    }
}

} // namespace

// Store and user state are reset before recover_mcf and open_mcf rebuild them from the files, as a
// new process would. The register is opened only when users are expected or USERS.VRD exists.
station_found check_after_restart(const station_expect& e) {
    station_found found;
    store_reset();
    users_reset();
    recover_mcf();
    open_mcf();
    if (!e.users.empty() || std::filesystem::exists("USERS.VRD")) user_open();
    found.errlog = !file_text("ERRLOG").empty();
    check_directory(e, found);
    // The later checks read found.listed, which a fatal failure in check_directory leaves partly
    // filled, so they are skipped then.
    if (testing::Test::HasFatalFailure()) return found;
    check_dropped(e, found);
    check_next_number(found);
    check_register(e);
    return found;
}

// In the modes with and_later or all_later set, the restart alone counts, because ERRLOG cannot be
// written on such a disk.
bool restarted_and_logged(const fake_files& disk, bool restarted, const station_found& found) {
    return restarted && (found.errlog || disk.and_later || disk.all_later);
}

// For each of the 20 kind and mode pairs, `at` counts up from 1 on a fresh station from row.build,
// until disk.failed stays 0 because the operation made fewer than `at` calls of that kind.
// Example: an operation making 3 writes fails at 1, 2 and 3, then runs clean at 4, adding 3 steps
// and " 3 writes" to the report.
int sweep(const sweep_row& row) {
    int steps = 0;
    std::string counts;
    for (const fault_kind& k : fault_kinds)
        for (const fault_mode& md : fault_modes)
            for (int at = 1;; ++at) {
                SCOPED_TRACE(row.name + (row.no_links ? " (no hard links)" : "") + ": " + k.name +
                             " " + std::to_string(at) + ", " + md.name);
                const station_expect e = row.build();
                // A build that failed leaves no station to run on, so the sweep stops here.
                if (testing::Test::HasFailure()) return steps;
                fake_files disk;
                disk.no_links = row.no_links;
                // Pointer-to-member assignment: for the sync kind this sets disk.fail_sync to
                // `at`.
                disk.*k.fail = at;
                disk.error = md.error;
                disk.and_later = md.and_later;
                disk.all_later = md.all_later;
                const bool restarted = run_on(disk, row.op);
                // The second start runs only in the lasting modes and only when a call did fail.
                // Its own restart result is not kept.
                if (md.and_later && disk.failed) {
                    // The program starts again on the disk that is still full.
                    run_on(disk, [] {
                        store_reset();
                        users_reset();
                        recover_mcf();
                        open_mcf();
                        if (std::filesystem::exists("USERS.VRD")) user_open();
                    });
                }
                // run_on has taken the fake disk off again, so the checks read the real files.
                const station_found found = check_after_restart(e);
                if (row.check) row.check(disk, restarted, found);
                if (testing::Test::HasFailure()) return steps;
                if (!disk.failed) { // past its last call of this kind: the clean run
                    // Counts are taken once per kind, from the first mode's clean run. `at - 1` is
                    // the number of calls of that kind the operation made.
                    if (&md == &fault_modes[0])
                        counts += " " + std::to_string(at - 1) + " " + k.name + "s";
                    break;
                }
                ++steps;
                // Bounds the loop when an operation keeps making calls of one kind.
                if (at >= 400) {
                    ADD_FAILURE() << "no clean run after 400 calls";
                    return steps;
                }
            }
    std::printf("[ fault sweep ] %s%s:%s; %d failing steps\n", row.name.c_str(),
                row.no_links ? " (no hard links)" : "", counts.c_str(), steps);
    return steps;
}
