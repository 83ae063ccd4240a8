// The kill run (see kill_run.h).
#include "kill_run.h"

#include "callers.h"
#include "session/user_rec.h"
#include "station_run.h"
#include "store_check.h"
#include "tests/support/faketime.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

// Tallies for the final report. by_step is indexed by `step`, in the order of step_names.
struct figures {
    int kills = 0, early_kills = 0, sessions = 0, sent = 0, reads = 0, lists = 0, passes = 0,
        updates = 0, stalls = 0, new_users = 0;
    int by_step[6] = {};
};

// Index 5, "idle", is what `step` holds between actions.
const char* const step_names[] = {"caller at N0CALL", "caller at N1XYZ", "forwarding pass",
                                  "update",           "start-up",        "idle"};

// USERS.VRD with these calls and flags.
void write_users(const std::string& path,
                 const std::vector<std::pair<std::string, uint16_t>>& calls) {
    // Replaces the file: each record is encoded to USER_REC_SIZE bytes and written back to back.
    std::ofstream out(path, std::ios::binary);
    for (const auto& [call, flags] : calls) {
        user_rec r;
        // snprintf cuts a long call to fit the field and always ends it with a NUL.
        std::snprintf(r.call, sizeof r.call, "%s", call.c_str());
        r.flags = flags;
        r.last_login = 1700000000;
        unsigned char raw[USER_REC_SIZE];
        user_encode(r, raw);
        out.write(reinterpret_cast<const char*>(raw), USER_REC_SIZE);
    }
}

// One run's state. The kill is expected to come out of r's calls as a `killed` exception, which
// go() catches before starting station a again.
struct kill_test {
    const kill_options& o;
    run r;
    station a, b; // a is killed; b is its partner
    figures f;
    // Each action sets this first, so by_step and fail name the action that was running when the
    // kill came.
    int step = 5; // what ran when the kill came
    int token_no = 0;
    int next_new_user = 0;
    std::set<std::string> users; // registered at A
    std::vector<std::string> calls = {"W1XYZ", "K1AAA", "K1BBB", "W2CCC"};

    explicit kill_test(const kill_options& opts) : o(opts) {}

    // Unique within a run, e.g. the third token of seed 7 is "KT7-3". The air log stores it
    // against the acknowledged number, so the store check can find the message.
    std::string token() { return "KT" + std::to_string(o.seed) + "-" + std::to_string(++token_no); }

    std::string selcal_of(const std::string& call) {
        // First letter plus the last three, e.g. "W1XYZ" gives "WXYZ".
        return std::string(1, call[0]) + call.substr(call.size() - 3);
    }

    // A caller at A: logs in (a new call now and then), sends, reads, lists.
    bool caller_at_a() {
        step = 0;
        std::string call = calls[static_cast<size_t>(r.uniform(0, calls.size() - 1))];
        // A call not yet registered, shaped K<digit>N<letter><letter>, its first letter cycling
        // through next_new_user. It logs in with LOGIN and counts as new only once the mailbox
        // greets it.
        if (r.uniform(0, 4) == 0)
            call = "K" + std::to_string(r.uniform(0, 9)) + "N" +
                   std::string(1, static_cast<char>('A' + next_new_user++ % 26)) +
                   std::string(1, static_cast<char>('A' + r.uniform(0, 25)));
        bool registered = false;
        if (!call_in(r, a, call, selcal_of(call), registered)) return false;
        ++f.sessions;
        if (registered) {
            // Every call here must be in the store's users after each start.
            users.insert(call);
            ++f.new_users;
        }
        for (int64_t n = r.uniform(1, 4); n > 0; --n) {
            const int64_t what = r.uniform(0, 9);
            if (what < 5) {
                static const char* const to[] = {"SP W1XYZ", "SP K9ZZZ",        "SP W2CCC",
                                                 "SP K1ABC", "SB ALL AT ALLUS", "SP K1AAA"};
                if (!send_message(r, a, to[r.uniform(0, 5)], token(),
                                  {"line one of the text", "line two " + std::to_string(n)}))
                    return false;
                ++f.sent;
            } else if (what < 8 && a.air.top_issued > 0) {
                if (!say(r, a, "R " + std::to_string(r.uniform(1, a.air.top_issued)))) return false;
                ++f.reads;
            } else {
                if (!say(r, a, r.uniform(0, 1) ? "L" : "LB")) return false;
                ++f.lists;
            }
        }
        // Now and then the caller hangs up instead of logging out, so the mailbox also meets lost
        // links.
        if (r.uniform(0, 5) == 0) {
            hang_up(r, a); // the link is lost
            return true;
        }
        return log_out(r, a);
    }

    // A caller at B leaves traffic that B forwards to A.
    bool caller_at_b() {
        step = 1;
        bool registered = false;
        if (!call_in(r, b, "W2AAA", "WAAA", registered)) return false;
        static const char* const to[] = {"SP K2BBB", "SB ALL AT ALLNH"};
        for (int64_t n = r.uniform(1, 2); n > 0; --n)
            if (!send_message(r, b, to[r.uniform(0, 1)], token(), {"from the partner's caller"}))
                return false;
        return log_out(r, b);
    }

    // The operator of A calls B with Tab D: A's pass, then B's.
    bool forwarding_pass() {
        step = 2;
        // Waits first, so a link from the previous caller is over before the operator's keys.
        settle();
        r.keys(a, "\t");
        r.pause(150);
        r.keys(a, "d");
        r.pause(150);
        r.keys(a, "N1XYZ\r");
        if (!r.await(a, "command ACNXYZ", 10)) return false;
        ++f.passes;
        // Waits up to 60 for the link's end, but returns that result only after the mailbox is
        // back on, so a failed pass still leaves a in mailbox mode.
        const bool ended = r.await_any(a, link_ended, 60) >= 0;
        // The call put the station in keyboard mode: the mailbox goes on again.
        r.pause(300);
        // If the mailbox is still off, Tab k turns it on, with up to 5 to see it.
        if (!a.mailbox_on) {
            r.keys(a, "\t");
            r.pause(150);
            r.keys(a, "k");
            r.until([&] { return a.mailbox_on; }, 5);
        }
        return ended;
    }

    // The operator's UPDATE in the message manager: the scrub and a fresh start.
    bool update() {
        step = 3;
        settle();
        r.keys(a, "\x1b");
        r.pause(150);
        r.keys(a, "UPDATE\r");
        if (!r.ready(a, 30)) return false;
        ++f.updates;
        return true;
    }

    // The mailbox sees a link's end at its next poll of the controller:
    // the operator's keys wait for that.
    void settle() { r.pause(std::max(300, 3000 / r.clock.rate)); }

    bool start_a(const std::string& config) {
        step = 4;
        return r.start_mailbox(a, config) && r.ready(a);
    }

    // After the kill: what went on the air before it is read, the remote
    // end hangs up.
    void after_kill() {
        // Cleared first, so the pauses here cannot be killed again.
        r.kill_at = {};
        r.pause(300);
        r.emu(a, "/end");
        r.emu(b, "/end"); // a caller of the partner's goes too
        r.pause(100);
        // A caller's send cut short by the kill leaves no token behind for
        // the acknowledgements that follow (at either station).
        a.air.token.clear();
        // Without this, a later partner acknowledgement would be credited with a caller's subject.
        b.air.token.clear();
    }

    void stall(const char* what) {
        ++f.stalls;
        if (o.verbose) {
            // The screen's last text, without the terminal's control sequences.
            std::string plain;
            const std::string& t = a.mbx.text;
            // Takes the last 3000 bytes. An escape sequence is skipped through its first letter
            // and left as a space, and other control bytes are dropped.
            for (size_t i = t.size() > 3000 ? t.size() - 3000 : 0; i < t.size(); ++i) {
                if (t[i] == '\x1b') {
                    while (i + 1 < t.size() && !std::isalpha(static_cast<unsigned char>(t[i + 1])))
                        ++i;
                    ++i;
                    plain += ' ';
                } else if (static_cast<unsigned char>(t[i]) >= 0x20) {
                    plain += t[i];
                }
            }
            std::fprintf(stderr, "stall: %s\nscreen: %s\n", what, plain.c_str());
        }
        // Both links end, so the next action starts from an idle channel.
        hang_up(r, a);
        hang_up(r, b);
    }

    int fail(const std::vector<std::string>& bad) {
        std::printf("BROKEN after kill %d (during %s):\n", f.kills, step_names[step]);
        for (const std::string& l : bad) std::printf("  %s\n", l.c_str());
        std::printf("look at: %s (station N0CALL: %s, partner: %s; emulator logs emu.log)\n",
                    o.work.c_str(), a.dir.c_str(), b.dir.c_str());
        // The logs are written where the message above points; only a's screen is kept.
        std::ofstream(a.dir + "/emu.log") << a.emu.text;
        std::ofstream(b.dir + "/emu.log") << b.emu.text;
        std::ofstream(a.dir + "/screen.log") << a.mbx.text;
        return 1;
    }

    int go();
};

int kill_test::go() {
    ::mkdir(o.work.c_str(), 0755);
    a.dir = o.work + "/n0call";
    b.dir = o.work + "/n1xyz";
    for (const std::string& d : {a.dir, b.dir})
        if (::mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return 2;
    a.call = "N0CALL", a.selcal = "NCLL";
    b.call = "N1XYZ", b.selcal = "NXYZ";
    r.build = o.build;
    r.rng.seed(o.seed);
    r.verbose = o.verbose;
    r.clock.rate = o.rate;
    r.clock.faketime = find_faketime();
    r.clock.start_real = static_cast<int64_t>(std::time(nullptr));
    // Without faketime the stations run in real time, so the rate is forced to 1 and the pauses
    // scaled by it stay right.
    if (r.clock.faketime.empty()) r.clock.rate = 1;
    r.stations = {&a, &b};
    // Station a knows its partner as a BBS and the four callers. b knows its own caller and a as a
    // BBS.
    std::vector<std::pair<std::string, uint16_t>> at_a = {{"N1XYZ", UF_BBS}};
    for (const std::string& c : calls) at_a.push_back({c, 0});
    write_users(a.dir + "/USERS.VRD", at_a);
    write_users(b.dir + "/USERS.VRD", {{"W2AAA", 0}, {"N0CALL", UF_BBS}});
    for (const auto& [c, fl] : at_a) users.insert(c);
    // These routes match the targets the callers use: a forwards K1ABC and ALLUS to b, and b
    // forwards K2BBB and ALLNH to a.
    std::ofstream(a.dir + "/FORWARD.VRD") << "K1ABC N1XYZ\r\nALLUS N1XYZ\r\n";
    std::ofstream(b.dir + "/FORWARD.VRD") << "K2BBB N0CALL\r\nALLNH N0CALL\r\n";
    const std::string air = o.work + "/air";
    ::unlink(air.c_str());
    if (!r.start_emu(a, "--air " + air) || !r.start_emu(b, "--air " + air) ||
        !r.start_mailbox(b, "") || !r.ready(b) || !start_a("")) {
        std::printf("the stations did not start (%s)\n", o.work.c_str());
        return 2;
    }
    // The kill is SIGKILL, with up to 5000 to see the process end.
    r.on_kill = [&] { stop_child(a.mbx, SIGKILL, 5000); };
    const auto began = std::chrono::steady_clock::now();

    while (f.kills < o.kills) {
        // The kill time is drawn once per kill, between 0 and max_gap_ms from now. Actions then
        // run until it comes.
        r.kill_at = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(r.uniform(0, o.max_gap_ms));
        try {
            for (;;) {
                step = 5;
                const int64_t what = r.uniform(0, 19);
                // By `what`: below 10 a caller at a, 10 to 12 a caller at b, 13 to 16 a forwarding
                // pass, and otherwise an update.
                bool ok = what < 10   ? caller_at_a()
                          : what < 13 ? caller_at_b()
                          : what < 17 ? forwarding_pass()
                                      : update();
                // A stall is counted and both links are hung up, and the loop goes on.
                if (!ok) stall(step_names[step]);
                int status = 0;
                // A mailbox that ended without the kill fails the run at once.
                if (!running(a.mbx, &status)) {
                    r.kill_at = {};
                    return fail({"the mailbox ended by itself with status " +
                                 std::to_string(status) + " (its screen: screen.log)"});
                }
            }
        } catch (const killed&) {
        }
        ++f.kills;
        ++f.by_step[step];
        after_kill();
        // Now and then the next start is killed too.
        if (r.uniform(0, 9) == 0) {
            r.kill_at =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(r.uniform(0, 400));
            try {
                start_a("");
                r.pause(400);
            } catch (const killed&) {
            }
            r.kill_at = {};
            ++f.early_kills;
            after_kill();
        }
        if (!start_a("")) return fail({"the mailbox did not start again"});
        store_figures sf;
        // After every start the store must hold each acknowledged number and every registered
        // user. The air log's own problems count too.
        std::vector<std::string> bad = check_store(a.dir, a.air.acked, users, sf);
        bad.insert(bad.end(), a.air.problems.begin(), a.air.problems.end());
        if (!bad.empty()) return fail(bad);
        // Progress every 50 kills, or every kill with -v.
        if (o.verbose || f.kills % 50 == 0)
            std::printf("kill %d: %d records, %d acknowledged, %d users, header %d\n", f.kills,
                        sf.records, static_cast<int>(a.air.acked.size()), sf.users, sf.header);
        std::fflush(stdout);
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Up to 20000 for each mailbox to end by SIGTERM before the final checks. The partner's store
    // is checked with no users, and its lines are marked "partner:".
    stop_child(a.mbx, SIGTERM, 20000);
    stop_child(b.mbx, SIGTERM, 20000);
    store_figures fa, fb;
    std::vector<std::string> bad = check_store(a.dir, a.air.acked, users, fa);
    std::vector<std::string> bad_b = check_store(b.dir, b.air.acked, {}, fb);
    for (const std::string& l : bad_b) bad.push_back("partner: " + l);
    stop_child(a.emu, SIGTERM, 5000);
    stop_child(b.emu, SIGTERM, 5000);
    // Written after the emulators stop, so the logs hold all they printed.
    std::ofstream(a.dir + "/emu.log") << a.emu.text;
    std::ofstream(b.dir + "/emu.log") << b.emu.text;

    std::printf("kills %d (%d more during a start-up), seed %llu, clock x%d, %.0f s\n", f.kills,
                f.early_kills, static_cast<unsigned long long>(o.seed), r.clock.rate, secs);
    std::printf("killed during:");
    for (int i = 0; i < 6; ++i) std::printf(" %s %d;", step_names[i], f.by_step[i]);
    std::printf("\nsessions %d (new users %d), messages sent %d, reads %d, lists %d, "
                "forwarding passes %d, updates %d, stalls %d\n",
                f.sessions, f.new_users, f.sent, f.reads, f.lists, f.passes, f.updates, f.stalls);
    std::printf("acknowledged at N0CALL: %d to callers, %d to the partner; numbers issued up to "
                "%d\n",
                a.air.caller_acks, a.air.partner_acks, a.air.top_issued);
    std::printf(
        "N0CALL store: %d records (%d cancelled), header %d, %d users, torn tails %lld/%lld "
        "bytes, %d acknowledged only in ARCHIVE\n",
        fa.records, fa.cancelled, fa.header, fa.users, static_cast<long long>(fa.torn_dir),
        static_cast<long long>(fa.torn_users), fa.archived);
    print_errlog(a.dir);
    // Returns 1, and main removes a scratch folder only on 0, so the stations are kept for a look.
    if (!bad.empty()) return fail(bad);
    std::printf("every check held\n");
    return 0;
}

} // namespace

int kill_run(const kill_options& o) {
    kill_test t(o);
    return t.go();
}
