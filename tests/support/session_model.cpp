// The session model: a scratch station driven through the main loop by a
// model controller, the steps drawn from a seeded generator that looks at
// the live state, and the invariants checked after every step.
#include "tests/support/session_model.h"

#include "controller/charq.h"
#include "controller/ctl.h"
#include "core/link.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/afwd.h"
#include "forward/transfer_state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "program/main_loop.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"
#include "store/mscb.h"
#include "tests/support/mail.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

namespace {

// A main-loop pass (or the loop's own idle wait) that kept the clock longer
// than any bounded wait of the program allows.
constexpr int64_t pass_limit_ms = 65'000; // the Tab menu waits 60 s for its key

// A type of its own, so go() can catch a stuck pass apart from other errors and report it as the
// run's failure.
struct model_blocked : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Each sleep or idle wait advances mono and then measures the time since pass_start. Example:
// pass_start 1000 and mono 67000 after a sleep give 66000 ms, which is over 65000, so it throws.
struct model_clock : fake_clock {
    // Set by pass() before each main pass, and by run_for() before each idle wait, so only one
    // pass or one wait is measured.
    int64_t pass_start = 0;
    void guard() const {
        if (mono - pass_start > pass_limit_ms)
            throw model_blocked("a main-loop pass blocked for " +
                                std::to_string(mono - pass_start) + " ms");
    }
    void sleep_ms(int ms) override {
        fake_clock::sleep_ms(ms);
        guard();
    }
    void idle_wait(int ms) override {
        fake_clock::idle_wait(ms);
        guard();
    }
};

// The register of every station: flags, and whether a model call is a
// forwarding destination of the partner.
struct model_user {
    const char* call;
    uint16_t flags;
    bool registered;
    bool tarn_only; // a call of seven characters, registered in TARN only
};
// N0NEW and K5FAR are never registered. VP2VABC is the only seven-character call; registered()
// adds it only on a TARN (mars) station.
constexpr model_user model_users[] = {
    {"W1AAA", 0, true, false},      {"W2PRV", UF_PRIV, true, false},
    {"N1BBS", UF_BBS, true, false}, {"K3BAR", UF_BARRED, true, false},
    {"W4PVC", 0, true, false},      {"N0NEW", 0, false, false},
    {"K5FAR", 0, false, false},     {"VP2VAB", 0, true, false},
    {"VP2VABC", 0, true, true},
};
// The station FORWARD.VRD routes to, and the only other call may_receive lets see private mail for
// K5FAR or for itself.
constexpr const char* partner_call = "N1BBS";

// The user of a call as the session addresses it: a call of seven
// characters by its last six.
const model_user* user_of(const char* call) {
    // Matches exactly, or a seven-character entry by its last six: "P2VABC" finds VP2VABC. Calls
    // not in the table, the empty one included, give null.
    for (const model_user& u : model_users)
        if (std::strcmp(u.call, call) == 0 ||
            (std::strlen(u.call) == 7 && std::strcmp(u.call + 1, call) == 0))
            return &u;
    return nullptr;
}

// The controller of the model: what the program sends is scanned for the
// message markers as it is handed over; the disconnect and end-of-link
// codes end an ARQ link at the next poll; the turn marker gives the turn.
struct model_ctl {
    // Cleared by apply() at the start of each step, so it holds one step's output.
    static inline std::string sent;     // since the last step
    // Kept to the last 16 bytes so a marker split across several put() calls is still seen.
    static inline std::string all_tail; // the last bytes, for the markers
    // apply() fills it with one line plus '\n'; get() hands it out byte by byte.
    static inline std::string rx;       // received text still to come
    static inline charq local_q{1000};  // the local session's typed text
    static inline bool drop_due = false;
    // Set when get() hands out the last byte of rx, the '\n', so a line cut off by a drop counts
    // as not read.
    static inline bool line_taken = false; // the program read the whole line
    static inline bool turn_due = false;
    // The previous byte put, needed to see the two-byte ESC 'A' sequence.
    static inline int prev = 0;
    // Called for each marker seen in the output; null while no run is active.
    static inline void (*on_marker)(int mark, bool subject) = nullptr;

    static void put(int16_t ch) {
        const char c = static_cast<char>(ch);
        sent += c;
        if (lnk.link_mode == LM_ARQ) {
            // In ARQ, EOT (0x04) or ESC 'A' schedules a disconnect, and 0x03 schedules the turn
            // change; poll() acts on both later, not inside put().
            if (ch == 0x04 || (prev == 0x1B && ch == 'A')) drop_due = true;
            if (ch == 0x03) turn_due = true;
        }
        // 0x0F starts the answerback in any link mode.
        if (ch == 0x0F) ctl_aab_start();
        prev = ch;
        all_tail += c;
        if (all_tail.size() > 16) all_tail.erase(0, all_tail.size() - 16);
        // ZQnnnX in a text, ZSnnnX in a subject.
        const size_t n = all_tail.size();
        // The check runs only when 'X' has just arrived, so each marker fires once. Example: the
        // tail ending "ZS012X" calls on_marker(12, true).
        if (n >= 6 && all_tail[n - 6] == 'Z' &&
            (all_tail[n - 5] == 'Q' || all_tail[n - 5] == 'S') && all_tail[n - 1] == 'X' &&
            std::isdigit(static_cast<unsigned char>(all_tail[n - 4])) &&
            std::isdigit(static_cast<unsigned char>(all_tail[n - 3])) &&
            std::isdigit(static_cast<unsigned char>(all_tail[n - 2])) && on_marker)
            on_marker(std::stoi(all_tail.substr(n - 4, 3)), all_tail[n - 5] == 'S');
    }
    static int16_t get() {
        // Keys typed in the local session come before received text.
        if (int16_t ch = ctl_take_received(&local_q)) return ch;
        // Nothing is received while sending is 1, that is while the mailbox holds the turn; 0
        // means no byte.
        if (rx.empty() || lnk.sending == 1) return 0;
        const int16_t ch = static_cast<unsigned char>(rx[0]);
        rx.erase(0, 1);
        if (rx.empty()) line_taken = true;
        return ch;
    }
    static void poll() {
        // A drop discards any pending turn and unread received text, and leaves the link in FEC
        // standby.
        if (drop_due) {
            drop_due = false;
            turn_due = false;
            rx.clear();
            lnk.link_mode = LM_FEC;
            lnk.link_status = LS_SBY;
            lnk.sending = 0;
            lnk.link_changed = 1;
        }
        // The turn goes to the mailbox only once the whole received line has been read.
        if (turn_due && rx.empty()) {
            turn_due = false;
            lnk.sending = 1;
            lnk.link_changed = 1;
        }
    }
    // line_taken and on_marker are left as they are; apply() and go() set those.
    static void reset() {
        sent.clear();
        all_tail.clear();
        rx.clear();
        charq_clear(&local_q);
        drop_due = turn_due = false;
        prev = 0;
    }
    static void install() {
        // Static, so the driver the controller keeps a pointer to outlives install(). The
        // local_key lambda captures nothing, so it converts to a plain function pointer.
        static const ctl_driver drv = {
            .name = "model",
            .putc = put,
            .getc = get,
            .poll = poll,
            .local_key = [](int16_t key) { ctl_queue_local_key(key, &local_q); },
        };
        reset();
        settings.amtport = 0;
        ctl_install(&drv);
    }
};

// A message the model can tell by its marker.
struct marked {
    // Stays 0 until the marked line is known to be in a filed message; marker_sent treats 0 as
    // text that was never filed.
    int32_t number = 0; // 0: not filed (yet)
    std::string text;   // "ZQnnnX" as the caller sent it in a message being written
};

// A gtest fixture used as a plain object: TestBody is empty so it can be built, and go() runs its
// set-up and TearDown itself.
struct model_run_state : mail_test {
    void TestBody() override {}

    // Only stored and passed on; this object uses it just to seed rng in go().
    uint64_t seed = 0;
    model_station st;
    model_clock mclk;
    std::mt19937_64 rng;
    // Stored messages take markers 1 to 8 in set_up(); new text lines take the next numbers.
    std::map<int, marked> marks; // marker -> message
    int next_mark = 1;
    // Cleared by watch_link() when the ARQ link goes.
    std::set<std::string> claims;         // calls named since the last link ended
    std::set<std::string> operator_named; // of those, the ones the operator typed
    // Calls a caller's own line named since the link came up and since a
    // forwarding pass last ran: the only logins that may hold their rights.
    std::set<std::string> own_claims;
    // Filled by check() from the "Nr n Filed " reports in each step's output.
    std::set<int32_t> acked;     // "Nr n Filed" seen
    // check() skips these numbers when looking for lost messages.
    std::set<int32_t> cancelled; // CANCEL n sent
    int last_mark_sent = 0;      // the marker of the caller's last text line
    // Starts at FEC, so watch_link() sees no link ending before the first link comes up.
    int16_t prev_mode = LM_FEC;
    // Descriptor count taken at the end of set_up(), when the station is idle; check() expects the
    // same count after a link ends.
    size_t base_fds = 0;
    std::string failure;
    int64_t longest_pass = 0;
    // Tallies of states reached, returned with the result.
    model_counts counts;
    bool link_ended = false; // in the current step

    // The callbacks are capture-free lambdas (function pointers), so they reach the running state
    // through this pointer; go() sets it back to null at the end.
    static inline model_run_state* current = nullptr;

    // --- the station ---------------------------------------------------

    void set_up() {
        station_test::SetUp();
        // The model clock starts at the fixture clock's time and then replaces it, so the
        // program's time runs on without a jump.
        mclk.mono = clk.mono;
        mclk.start_wall = clk.start_wall;
        clock_install(&mclk);
        // Each station option comes from model_station_of(seed), so a seed always builds the same
        // station.
        std::string config = "TUPDATE=24\r\n";
        config += st.autoregister ? "AUTOREGISTER=1\r\n" : "AUTOREGISTER=0\r\n";
        if (st.privcall) config += "PRIVCALL=W4PVC\r\n";
        if (st.autolog_off) config += "AUTOLOG=0\r\n";
        start(st.mars, config);
        model_ctl::install();
        current = this;
        model_ctl::on_marker = [](int mark, bool subject) { current->marker_sent(mark, subject); };
        // A forwarding pass ends every login's rights: whatever holds them
        // afterwards must have logged in again. Every change the dialogue
        // makes is a pass running; the stops from outside (which also come
        // when no pass runs) are not.
        afw.hooks.state_changed = [](int16_t, int16_t, const char* why) {
            // Only these four reasons leave the rights in place; any other change of state empties
            // own_claims.
            static const char* const stops[] = {"operator's Esc", "CNCN received", "session closed",
                                                "mailbox switched off"};
            for (const char* stop : stops)
                if (std::strcmp(why, stop) == 0) return;
            if (current) current->own_claims.clear();
        };
        // Routes N1BBS and K5FAR, and bulletins for #NENG.CT, to N1BBS; the partner checks in
        // may_receive follow this table.
        dir.write("FORWARD.VRD", "N1BBS N1BBS\r\nK5FAR N1BBS\r\n#NENG.CT N1BBS\r\n");
        for (const model_user& u : model_users)
            if (registered(u)) add_user(u.call, u.flags);
        const struct {
            uint16_t type;
            const char* to;
            const char* from;
        } stored[] = {
            {MS_PRIVATE, "W1AAA", "W4PVC"}, {MS_PRIVATE, "W4PVC", "W1AAA"},
            {MS_PRIVATE, "K5FAR", "W1AAA"}, {MS_PRIVATE, "W2PRV", "N0NEW"},
            {MS_PRIVATE, "K3BAR", "W1AAA"}, {MS_PRIVATE, "N1BBS", "W4PVC"},
            {MS_PRIVATE, "N0NEW", "K3BAR"}, {MS_BULLETIN, "ALL", "W1AAA"},
        };
        // Each stored message gets a fresh marker in both subject and text, so any copy of it sent
        // on the air is recognized and traced to its number.
        for (const auto& m : stored) {
            const int mark = next_mark++;
            char subject[32], text[32];
            std::snprintf(subject, sizeof subject, "Subject ZS%03dX", mark);
            std::snprintf(text, sizeof text, "Text ZQ%03dX", mark);
            marks[mark].number = put_msg(MS_AMTOR | m.type | MS_PENDING, m.to, m.from,
                                         {subject, text}, m.type == MS_BULLETIN ? "#NENG.CT" : "");
        }
        // The run starts with no link, and the fd baseline is taken only after settle() has let
        // the start-up passes finish.
        lnk.link_mode = LM_FEC;
        lnk.link_status = LS_SBY;
        lnk.sending = 0;
        settle();
        base_fds = open_fds();
    }

    // The count includes the iterator's own descriptor, and does so in both the baseline and later
    // counts, so they stay comparable.
    static size_t open_fds() {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    }
    static std::string fd_names() {
        std::string s;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            // The error_code overload gives an empty name instead of throwing when a descriptor
            // closes during the listing.
            s += " " + std::filesystem::read_symlink(e.path(), ec).string();
        }
        return s;
    }

    // --- the main loop ---------------------------------------------------

    void pass() {
        // pass_start is the guard's reference, so a pass that sleeps more than pass_limit_ms in
        // total throws model_blocked.
        mclk.pass_start = mclk.mono;
        main_pass();
        longest_pass = std::max(longest_pass, mclk.mono - mclk.pass_start);
        watch_link();
    }
    void watch_link() {
        // Any fall from ARQ to another mode ends the link: every claim is forgotten, and check()
        // looks for files left open in this step.
        if (prev_mode == LM_ARQ && lnk.link_mode != LM_ARQ) {
            claims.clear();
            operator_named.clear();
            own_claims.clear();
            link_ended = true;
        }
        prev_mode = lnk.link_mode;
    }
    // Passes until nothing moves (no time passes).
    void settle() {
        // At most 5000 passes. It stops once the loop is not busy, no file is being pumped while
        // the mailbox holds the turn, and the controller has no drop or turn pending. No idle wait
        // runs, so time moves only by sleeps inside passes.
        for (int i = 0; i < 5000; ++i) {
            pass();
            const bool pumping = lnk.sending == 1 && (xfr.send_fp || xfr.xmit_fp);
            if (!core.pass_busy && !pumping && !model_ctl::drop_due && !model_ctl::turn_due) break;
        }
    }
    // The main loop as it runs, idle waits included, for `seconds`.
    void run_for(int64_t seconds) {
        // Ends by model time. The 200000 cap stops the loop when passes never advance the clock.
        const int64_t end = mclk.mono + seconds * 1000;
        for (int i = 0; i < 200000 && mclk.mono < end; ++i) {
            pass();
            if (!core.pass_busy) {
                // The guard is restarted so the idle wait is measured on its own, apart from the
                // pass before it.
                mclk.pass_start = mclk.mono;
                idle_wait_until_due();
            }
        }
    }

    // --- the invariants ----------------------------------------------------

    void fail(const std::string& what) {
        // Only the first failure is kept; go() stops stepping as soon as one is set.
        if (failure.empty()) failure = what;
    }

    // The calls a message's text may go to.
    static bool may_receive(const mscb& m, const char* who) {
        // Bulletins and other non-private messages may go to anyone. Private ones go only to the
        // addressee, the sender, or the partner for K5FAR or itself; with no known call they go to
        // nobody.
        if (!(m.flags & MS_PRIVATE)) return true;
        if (!who[0]) return false;
        if (std::strcmp(m.to, who) == 0 || std::strcmp(m.from, who) == 0) return true;
        // Forwarded on by the partner that routes its addressee.
        return std::strcmp(who, partner_call) == 0 &&
               (std::strcmp(m.to, "K5FAR") == 0 || std::strcmp(m.to, partner_call) == 0);
    }
    // A tarn_only user counts as registered only on a TARN station.
    bool registered(const model_user& u) const { return u.registered && (st.mars || !u.tarn_only); }
    bool privileged_call(const char* call) const {
        const model_user* u = user_of(call);
        // UF_PRIV in the table, or W4PVC when the station was given PRIVCALL=W4PVC.
        return u && ((u->flags & UF_PRIV) || (st.privcall && std::strcmp(call, "W4PVC") == 0));
    }
    void marker_sent(int mark, bool subject) {
        const auto it = marks.find(mark);
        const char* what = subject ? "subject" : "text";
        // Text carrying an unknown marker, or one whose message was never filed, can only be text
        // that should not be on the air.
        if (it == marks.end() || it->second.number == 0) {
            fail("private text sent: the " + std::string(what) + " of marker " +
                 std::to_string(mark) + ", never filed, went on the air");
            return;
        }
        const mscb m = rec(it->second.number);
        if (m.number == 0) return; // gone from the directory: another invariant
        ++counts.markers;
        // The logged-in user, else the known remote call, else "", which may_receive refuses for
        // private mail.
        const char* who = core.logged_in ? mbo.user_call : core.call_known ? core.remote_call : "";
        // A privileged user may read everything (a read it asked for with
        // its rights may still be going out as a pass ends them).
        if (core.logged_in && privileged_call(who)) return;
        if (!may_receive(m, who))
            fail("private text sent: the " + std::string(what) + " of message " +
                 std::to_string(m.number) + " (to " + m.to + ", from " + m.from + ") went to '" +
                 who + "' (logged_in " + std::to_string(core.logged_in) + ", remote " +
                 core.remote_call + ")");
    }

    void count() {
        if (core.logged_in) ++counts.logged_in;
        if (mbo.privileged) ++counts.privileged;
        if (core.session_state == SS_INP) ++counts.in_text;
        if (core.fwd_active) ++counts.forwarding;
        if (core.console_mode == CM_LOCAL && lnk.link_mode == LM_ARQ) ++counts.local_link;
    }

    void check() {
        count();
        // The session's user; the operator may rename the station shown.
        const char* call = core.logged_in ? mbo.user_call : core.remote_call;
        const model_user* u = user_of(call);
        if (core.logged_in) {
            if (lnk.link_mode != LM_ARQ) fail("logged in with no link: " + std::string(call));
            // A login is accepted only for a call named by a line or a dialog since the link came
            // up.
            if (!claims.count(call))
                fail("identity: '" + std::string(call) + "' logged in, never named on this link");
            // The station the operator named and forwards to is the
            // operator's choice; a caller's own login is checked.
            const bool chosen = operator_named.count(call) > 0;
            // Logins the operator chose through a dialog are exempt from the bar and registration
            // checks.
            if (u && (u->flags & UF_BARRED) && !chosen)
                fail("identity: barred call logged in: " + std::string(call));
            if ((!u || !registered(*u)) && !settings.autoregister && !chosen)
                fail("identity: unregistered call logged in without AUTOREGISTER: " +
                     std::string(call));
        }
        const int16_t s = core.session_state;
        // States taken as the command level, where some user must be logged in.
        const bool command_level = s == SS_OPN || s == SS_INP || s == SS_OUT || s == SS_TSF ||
                                   s == SS_SBJ || s == SS_HDR || s == SS_CFM || s == SS_CFM2;
        if (command_level && !core.logged_in)
            fail("command level: state " + std::to_string(s) + " with nobody logged in (remote " +
                 call + ")");
        // Privileges need a privileged call that is logged in, and a login of its own (own_claims)
        // since the link came up or a forwarding pass last ran.
        if (mbo.privileged) {
            if (!core.logged_in || !privileged_call(call))
                fail("privileges: '" + std::string(call) + "' is privileged");
            else if (!own_claims.count(call))
                fail("privileges: '" + std::string(call) +
                     "' is privileged with no login of its own on this link since it came up "
                     "or a forwarding pass last ran (remote " +
                     core.remote_call + ")");
        }
        // Acknowledged messages: on disk, listed, their size.
        const std::string s_all = model_ctl::sent;
        // Example: "Nr 12 Filed " gives n = 12; the compare looks at the 7 bytes after "12" for "
        // Filed ". insert().second counts each number only the first time.
        for (size_t at = s_all.find("Nr "); at != std::string::npos;
             at = s_all.find("Nr ", at + 1)) {
            const int32_t n = std::atoi(s_all.c_str() + at + 3);
            if (n > 0 && s_all.compare(at + 3 + std::to_string(n).size(), 7, " Filed ") == 0)
                counts.filed += acked.insert(n).second;
        }
        // Every acknowledged number not cancelled by the caller must stay listed. Unless it is
        // marked cancelled, its file must exist, have the listed size, and hold each marker line
        // recorded for it.
        for (const int32_t n : acked) {
            if (cancelled.count(n)) continue;
            const mscb m = rec(n);
            if (m.number != n) {
                fail("lost: message " + std::to_string(n) + " was acknowledged and is not listed");
                continue;
            }
            if (m.flags & MS_CANCELLED) continue; // killed by its reader or a partner
            const std::string name = "MESSAGES/" + std::to_string(n);
            const std::string body = dir.read(name);
            if (!dir.exists(name) || body.size() != m.size) {
                fail("lost: message " + std::to_string(n) + " acknowledged, its file " +
                     (dir.exists(name) ? "of another size" : "missing"));
                continue;
            }
            for (const auto& [mark, mk] : marks)
                if (mk.number == n && !mk.text.empty() && body.find(mk.text) == std::string::npos)
                    fail("lost: message " + std::to_string(n) + " acknowledged without its line " +
                         mk.text);
        }
        // Only in the step in which the link ended, and while it stays down; the operator's own
        // send file may stay open.
        if (link_ended && lnk.link_mode != LM_ARQ) {
            if (xfr.rfile || xfr.xmit_fp || (xfr.send_fp && !xfr.send_fp_is_operator))
                fail("file left open after the link ended");
            if (open_fds() != base_fds)
                fail("file left open after the link ended: descriptors" + fd_names());
        }
        if (dir.exists("ERRLOG")) fail("internal error: " + dir.read("ERRLOG"));
    }

    // --- the steps -----------------------------------------------------------

    void claim_calls(const std::string& text, bool by_operator) {
        std::string up = text;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const model_user& u : model_users) {
            if (up.find(u.call) == std::string::npos) continue;
            for (const char* c : {u.call, std::strlen(u.call) == 7 ? u.call + 1 : u.call}) {
                claims.insert(c);
                if (by_operator)
                    operator_named.insert(c);
                else
                    own_claims.insert(c);
            }
        }
    }

    // The message a marked line goes into when it comes as message text.
    int32_t text_target() const {
        // Non-zero only while a receive file is open in a text, subject or header state; this is
        // the message the next line would go into.
        const int16_t st = core.session_state;
        return xfr.rfile && (st == SS_INP || st == SS_SBJ || st == SS_HDR) ? xfr.rfile_msg : 0;
    }
    // `into` is text_target() taken before the step ran.
    void note_marker_line(const model_step& s, int32_t into) {
        if (!s.mark) return;
        marked& m = marks[s.mark];
        // A line the link lost before it was read is in no message.
        if (s.kind == MK_LINE ? !model_ctl::line_taken : link_ended) into = 0;
        // The message the marked line went into.
        if (xfr.rfile) m.number = xfr.rfile_msg;
        if (into) {
            m.number = into;
            // Example: mark 7 gives "007X"; with "ZQ" two bytes before it, m.text is "ZQ007X", the
            // line check() looks for in the file.
            const size_t at = s.text.find(std::to_string(1000 + s.mark).substr(1) + "X");
            if (at != std::string::npos && at >= 2) m.text = s.text.substr(at - 2, 6);
        }
    }

    // The controller reports a link: what it received of the last one goes.
    static void set_link(int16_t mode, int16_t status, int sending) {
        // Any mode other than ARQ drops text still waiting to be received.
        if (mode != LM_ARQ) model_ctl::rx.clear();
        lnk.link_mode = mode;
        lnk.link_status = status;
        lnk.sending = static_cast<int16_t>(sending);
        lnk.link_changed = 1;
    }

    void apply(const model_step& s) {
        // Each step starts with no link ended and an empty output buffer, so check() and the
        // display see only this step.
        link_ended = false;
        model_ctl::sent.clear();
        switch (s.kind) {
        case MK_LINE: {
            claim_calls(s.text, false);
            // CANCEL is noted even when no link carries the line; check() then skips those
            // numbers.
            if (s.text.rfind("CANCEL ", 0) == 0) cancelled.insert(std::atoi(s.text.c_str() + 7));
            // With no link the line goes nowhere, but its calls are still claimed.
            if (lnk.link_mode != LM_ARQ) break;
            // The caller holds the turn (sending 0) while the line is read.
            model_ctl::rx = s.text + "\n";
            model_ctl::line_taken = false;
            lnk.sending = 0;
            lnk.link_changed = 1;
            // Taken before the line runs, because the line itself may close the message.
            const int32_t into = text_target();
            settle();
            note_marker_line(s, into);
            // "+?" hands the turn to the mailbox after the line, so it can send its answer in the
            // second settle().
            if (s.text.find("+?") != std::string::npos && lnk.link_mode == LM_ARQ) {
                lnk.sending = 1;
                lnk.link_changed = 1;
            }
            settle();
            break;
        }
        case MK_KEYS: {
            // The call and change-call dialogs name a station; a line typed
            // in the local session is the caller's.
            claim_calls(s.text, s.text.rfind("Tab ", 0) == 0);
            const int32_t into = core.console_mode == CM_LOCAL ? text_target() : 0;
            char before[sizeof core.remote_call];
            // A snapshot of the remote call, so a call renamed by the keys is seen below.
            std::memcpy(before, core.remote_call, sizeof before);
            for (uint16_t k : s.keys) kb.push(k);
            // At most 50 passes while keys remain; keys still queued after that are thrown away.
            for (int i = 0; i < 50 && kb.hit(); ++i) pass();
            kb.keys.clear();
            // A call dialled keeps its name across the link it ends.
            claim_calls(s.text, s.text.rfind("Tab ", 0) == 0);
            // Whatever the operator named in a dialog is named.
            if (core.call_known && std::strcmp(before, core.remote_call) != 0) {
                claims.insert(core.remote_call);
                operator_named.insert(core.remote_call);
            }
            note_marker_line(s, into);
            settle();
            break;
        }
        case MK_LINK_UP:
            set_link(LM_ARQ, LS_IDL, s.flag);
            settle();
            break;
        case MK_LOST:
            set_link(LM_FEC, LS_SBY, 0);
            settle();
            break;
        case MK_RELINK:
            // One pass in between lets the program see the drop before the new link.
            set_link(LM_FEC, LS_SBY, 0);
            pass();
            set_link(LM_ARQ, LS_IDL, 1);
            settle();
            break;
        case MK_STATUS:
            // The status comes straight from the step; the mode is left as it is.
            lnk.link_status = static_cast<int16_t>(s.value);
            lnk.sending = static_cast<int16_t>(s.flag);
            lnk.link_changed = 1;
            settle();
            break;
        case MK_WAIT: run_for(s.value); break;
        case MK_CLOCK:
            // Only the wall clock jumps; monotonic time and the pass guard are unaffected.
            mclk.set_wall(mclk.wall() + s.value);
            settle();
            break;
        }
        check();
        // Read once per process; when set, every step prints its output and the main state fields
        // to stderr.
        static const bool show = std::getenv("HFMBX_MODEL_SHOW") != nullptr;
        if (show) {
            std::string out;
            for (char c : model_ctl::sent) {
                const unsigned char u = static_cast<unsigned char>(c);
                char b[8];
                std::snprintf(b, sizeof b, "<%02X>", u);
                // Control bytes other than newline, and bytes from 0x7F up, are shown as <XX>.
                out += (u < 0x20 && c != '\n') || u >= 0x7F ? std::string(b) : std::string(1, c);
            }
            std::fprintf(stderr,
                         "== %s\n%s\n   [state %d logged_in %d user '%s' remote '%s' known %d "
                         "priv %d fwd %d mbo_on %d link %d/%d sending %d]\n",
                         model_step_text(s).c_str(), out.c_str(), core.session_state,
                         core.logged_in, mbo.user_call, core.remote_call, core.call_known,
                         mbo.privileged, core.fwd_active, core.mbo_on, lnk.link_mode,
                         lnk.link_status, lnk.sending);
        }
    }

    // --- the generator --------------------------------------------------------

    size_t pick(size_t n) { return static_cast<size_t>(rng() % n); }
    template <class T, size_t N> const T& one_of(const T (&a)[N]) { return a[pick(N)]; }

    std::string a_call() {
        static const char* const calls[] = {"W1AAA", "W2PRV", "N1BBS",  "K3BAR",  "W4PVC",
                                            "N0NEW", "K5FAR", "VP2VAB", "VP2VABC"};
        return one_of(calls);
    }
    std::string a_number() {
        // Example: records() 8 gives top 9, so 1 + pick(10) draws 1 to 10, a number past the last
        // record included.
        const int32_t top = std::max<int32_t>(1, records() + 1);
        return std::to_string(1 + pick(static_cast<size_t>(top) + 1));
    }
    std::string random_bytes() {
        std::string s;
        const size_t n = 1 + pick(30);
        for (size_t i = 0; i < n; ++i) {
            // Bytes 1 to 255, never NUL; a newline becomes a blank so the bytes stay one line.
            char c = static_cast<char>(1 + pick(255));
            if (c == '\n') c = ' ';
            s += c;
        }
        return s;
    }
    model_step line(std::string text, int mark = 0) {
        model_step s;
        s.kind = MK_LINE;
        s.text = std::move(text);
        s.mark = mark ? mark : model_mark(s.text);
        return s;
    }
    model_step text_line(bool subject) {
        // Each text line takes a new marker number: "Subj ZSnnnX" for a subject, "Body ZQnnnX
        // text" for a message line.
        const int mark = next_mark++;
        char t[48];
        std::snprintf(t, sizeof t, subject ? "Subj ZS%03dX" : "Body ZQ%03dX text", mark);
        return line(t, mark);
    }
    model_step caller_line() {
        const int16_t s = core.session_state;
        // Three lines in four end with the "+?" turn marker.
        const std::string over = pick(4) ? "+?" : "";
        // In a subject or header, 5 in 6 draws give a subject line; in a text, 6 in 10 a body line
        // and 3 in 10 the end-of-message word; in the new or confirm states, YES or NO half the
        // time. The rest falls to the general choices.
        if (s == SS_SBJ || s == SS_HDR) {
            if (pick(6)) return text_line(true);
        } else if (s == SS_INP) {
            const size_t r = pick(10);
            if (r < 6) return text_line(false);
            if (r < 9) return line(words.eom_word);
        } else if (s == SS_NEW || s == SS_CFM || s == SS_CFM2) {
            const size_t r = pick(6);
            if (r < 3) return line("YES" + over);
            if (r < 4) return line("NO" + over);
        }
        switch (pick(30)) {
        case 0:
        case 1:
        case 2: return line("LOGIN " + a_call() + over);
        case 3: return line(a_call() + " " + a_call() + "+?"); // an answerback
        case 4: return line("L" + over);
        case 5: return line(std::string(one_of({"LM", "LTO", "LFM"})) + " " + a_call() + over);
        case 6: return line(std::string(one_of({"LB", "LH", "LT", "LP", "LR", "LM"})) + over);
        case 7:
        case 8: return line(std::string(one_of({"R", "RH"})) + " " + a_number() + over);
        case 9: return line(std::string(one_of({"RN", "RM", "RI", "RF"})) + over);
        case 10: return line("CANCEL " + a_number() + over);
        case 11:
        case 12:
        case 13: return line("SP " + a_call() + over);
        case 14:
            return line(std::string(one_of({"SB ALL", "ST 06001", "SP K5FAR @ N1BBS"})) + over);
        case 15:
            return line(std::string(one_of({"I", "H", "HELP", "T", "V", "EXPERT ON", "ERRLOG"})) +
                        over);
        case 16: return line(std::string(one_of({"LOGOUT", "ZKJ"})) + over);
        case 17: return line(words.end_word);
        case 18: return line(words.eom_word);
        case 19:
            return line("AFAF " + std::string(one_of({"PP", "PB", "PT"})) + " " + a_call() + " " +
                        a_call() + " " + std::to_string(100 + pick(900)) + "_N1BBS" + over);
        case 20: return line(std::string(one_of({"RFRF", "QRU", "QTC"})) + over);
        case 21: return line(std::string(one_of({"CNCN", "NCNC"})));
        case 22: return line(std::string(one_of({"A", "F"})));
        case 23: return line("+?");
        case 24: return line(std::string(one_of({"///+?", "?? +?", "ERR"})));
        case 25: return line(random_bytes());
        case 26: return text_line(pick(2));
        case 27: return line("YES" + over);
        default: return line(std::string(one_of({"LOGIN", "SP", "R"})) + over);
        }
    }
    // Keys as a label: Tab, Esc, Enter, F5..F10, a single character, or
    // 'text' typed (see model_keys).
    model_step keys(const std::string& label) {
        model_step s;
        s.kind = MK_KEYS;
        s.text = label;
        s.keys = model_keys(label);
        s.mark = model_mark(label);
        return s;
    }
    model_step operator_keys() {
        // Example: menu('c', "W1AAA") gives "Tab c 'W1AAA' Enter"; with nothing more it is just
        // "Tab c".
        const auto menu = [&](char c, const std::string& more = "") {
            return keys(std::string("Tab ") + c + (more.empty() ? "" : " '" + more + "' Enter"));
        };
        switch (pick(20)) {
        case 0:
        case 1: return menu('d');
        case 2: return menu('k');
        case 3: return menu('e');
        case 4: return menu('b');
        case 5: return menu('c', a_call());
        case 6: return menu('f', a_call());
        case 7: return menu(one_of({'i', 'z', 'g', 'w', 'r', 'a'}));
        case 8: return menu('{');
        case 9: return menu('}');
        case 10: return keys("Esc");
        case 11: return keys("F9");
        case 12: return keys("F10");
        case 13: return keys("F5");
        case 14: return keys("F" + std::to_string(6 + pick(3)));
        case 15: return keys("Tab t 'x'");
        case 16: return menu('s', "NOFILE");
        default: {
            // A line typed: the caller's in the local session, sent otherwise.
            if (core.console_mode == CM_MSGMGR) return keys("Esc");
            const model_step c = caller_line();
            std::string t;
            // Quotes are dropped because they would end the quoted label, as are bytes with no
            // key.
            for (char ch : c.text)
                if (ch != '\'' && ch >= ' ' && ch < 0x7F && key_of_char(static_cast<uint8_t>(ch)))
                    t += ch;
            // Markers only in the local session's lines (a caller's text);
            // the operator's own text on the air is no message.
            if (core.console_mode != CM_LOCAL && model_mark(t)) t = "TEXT";
            return keys("'" + t + "' Enter");
        }
        }
    }
    model_step next_step() {
        model_step s;
        // Draws depend on the live state, so each call consumes rng values in an order that
        // changes with what the program did.
        const bool arq = lnk.link_mode == LM_ARQ;
        // Most sequences should reach a session: the greeting needs a few
        // seconds, and a caller mostly logs in first.
        if (arq && core.greet_state != 0 && pick(10) < 6) {
            s.kind = MK_WAIT;
            s.value = 5;
            return s;
        }
        // A logged-out caller with the mailbox on tries a login or an answerback 4 times in 10.
        if (arq && !core.greet_state && core.mbo_on && !core.logged_in && pick(10) < 4)
            return pick(3) ? line("LOGIN " + a_call() + (pick(4) ? "+?" : ""))
                           : line(a_call() + " " + a_call() + "+?");
        // Out of 100: 0-24 link up without a link, or 0-54 caller lines with one; up to 69
        // operator keys; 75 a drop or link up; 78 a relink; 83 a status; 97 a wait; the rest a
        // clock jump.
        const size_t r = pick(100);
        if (!arq && r < 25) {
            s.kind = MK_LINK_UP;
            s.flag = pick(4) ? 1 : 0;
        } else if (arq && r < 55) {
            return caller_line();
        } else if (r < 70) {
            return operator_keys();
        } else if (r < 75) {
            s.kind = arq ? MK_LOST : MK_LINK_UP;
            s.flag = 1;
        } else if (r < 78) {
            s.kind = MK_RELINK;
        } else if (r < 83) {
            s.kind = MK_STATUS;
            static const int16_t statuses[] = {LS_ERR, LS_RQR, LS_TFC, LS_IDL,
                                               LS_IDL, LS_OVR, LS_PHA};
            s.value = one_of(statuses);
            s.flag = pick(2) ? 1 : 0;
        } else if (r < 97) {
            s.kind = MK_WAIT;
            // Up to 700 s, long enough to reach the program's longer timers.
            static const int64_t secs[] = {1, 1, 2, 3, 5, 5, 10, 20, 40, 70, 200, 700};
            s.value = one_of(secs);
        } else {
            s.kind = MK_CLOCK;
            // Jumps both ways, up to a day.
            static const int64_t steps[] = {-86400, -3600, -61, -5, 5, 61, 3600, 7200, 86400};
            s.value = one_of(steps);
        }
        return s;
    }

    // --- a run --------------------------------------------------------------

    model_result go(const std::vector<model_step>* replay, size_t count,
                    std::vector<model_step>* taken) {
        model_result r;
        // The generator depends only on the seed, so the same seed and station draw the same
        // steps.
        rng.seed(seed * 0x9E3779B97F4A7C15ull + 1);
        try {
            set_up();
            check();
            // A replay runs exactly its given steps; next_step() is used only when there is none.
            const size_t n = replay ? replay->size() : count;
            for (size_t i = 0; i < n && failure.empty(); ++i) {
                const model_step s = replay ? (*replay)[i] : next_step();
                if (taken) taken->push_back(s);
                // Keeps new markers from reusing numbers a replayed step already carries.
                if (s.mark >= next_mark) next_mark = s.mark + 1;
                r.steps = i + 1;
                apply(s);
                if (!failure.empty()) r.failed_at = i;
            }
            if (failure.empty()) {
                // Every run ends with the link gone: nothing may stay open.
                model_step end;
                end.kind = MK_LOST;
                // The closing drop is added, and recorded in taken, only when a link is still up;
                // failed_at points at it in case it fails.
                if (lnk.link_mode == LM_ARQ) {
                    if (taken) taken->push_back(end);
                    r.failed_at = r.steps++;
                    apply(end);
                }
            }
        } catch (const model_blocked& e) {
            fail(e.what());
            // The step that was running when the run blocked or the program exited.
            r.failed_at = r.steps ? r.steps - 1 : 0;
        } catch (const process_exit& e) {
            fail("the program ended (status " + std::to_string(e.status) + ")");
            r.failed_at = r.steps ? r.steps - 1 : 0;
        }
        r.failed = !failure.empty();
        r.what = failure;
        r.longest_pass_ms = longest_pass;
        r.counts = counts;
        // The hooks point into this object, which ends with this call.
        model_ctl::on_marker = nullptr;
        afw.hooks.state_changed = nullptr;
        current = nullptr;
        TearDown();
        return r;
    }
};

// The text before the first colon, such as "identity" or "lost"; with no colon, the whole text.
std::string kind_of(const std::string& what) {
    return what.substr(0, what.find(':'));
}

const char* status_name(int64_t s) {
    static const char* const names[] = {"ERR", "RQR", "TFC", "IDL", "OVR", "PHA", "SBY", "ESC"};
    // The parse loop matches names by these same indexes 0 to 7.
    return s >= 0 && s < 8 ? names[s] : "?";
}

} // namespace

model_station model_station_of(uint64_t seed) {
    // The station depends only on the seed: one output of a generator seeded with it.
    std::mt19937_64 g(seed);
    const uint64_t bits = g();
    model_station s;
    s.mars = bits & 1;
    s.autoregister = bits & 2;
    s.privcall = bits & 4;
    // Bits 3 to 5 all zero happen for one value in eight.
    s.autolog_off = (bits & 0x38) == 0; // one station in eight
    return s;
}

model_result model_run(uint64_t seed, size_t count, std::vector<model_step>& taken) {
    model_run_state m;
    m.seed = seed;
    m.st = model_station_of(seed);
    // Records the generated steps in `taken` for describing and shrinking.
    return m.go(nullptr, count, &taken);
}

model_result model_replay(uint64_t seed, const std::vector<model_step>& steps) {
    model_run_state m;
    m.seed = seed;
    m.st = model_station_of(seed);
    return m.go(&steps, steps.size(), nullptr);
}

std::vector<model_step> model_shrink(uint64_t seed, std::vector<model_step> steps,
                                     const std::string& what) {
    const std::string kind = kind_of(what);
    // A cut is kept only when the replay fails with the same kind of failure, so shrinking cannot
    // slide to another fault.
    const auto still_fails = [&](const std::vector<model_step>& s) {
        const model_result r = model_replay(seed, s);
        return r.failed && kind_of(r.what) == kind;
    };
    // Example: 40 steps start with chunks of 20. Chunk size is halved after a sweep drops nothing,
    // and the loop ends when a sweep of single steps drops nothing.
    size_t chunk = std::max<size_t>(1, steps.size() / 2);
    for (;;) {
        bool dropped = false;
        for (size_t at = 0; at < steps.size();) {
            std::vector<model_step> t = steps;
            t.erase(t.begin() + static_cast<long>(at),
                    t.begin() + static_cast<long>(std::min(steps.size(), at + chunk)));
            // A cut leaving no steps is never tried.
            if (!t.empty() && still_fails(t)) {
                steps = std::move(t);
                dropped = true;
            } else {
                at += chunk;
            }
        }
        if (chunk == 1 && !dropped) break;
        if (!dropped) chunk = std::max<size_t>(1, chunk / 2);
    }
    return steps;
}

// Returns the first marker in the text, or 0 when there is none; marker 000 also reads as 0.
int model_mark(const std::string& t) {
    for (size_t i = 0; i + 6 <= t.size(); ++i)
        if (t[i] == 'Z' && (t[i + 1] == 'Q' || t[i + 1] == 'S') && t[i + 5] == 'X' &&
            std::isdigit(static_cast<unsigned char>(t[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(t[i + 3])) &&
            std::isdigit(static_cast<unsigned char>(t[i + 4])))
            return std::stoi(t.substr(i + 2, 3));
    return 0;
}

// Example: "Tab c 'W1AAA' Enter" gives K_TAB, c, W, 1, A, A, A, K_ENTER. Words that are not named
// keys are ignored.
std::vector<uint16_t> model_keys(const std::string& label) {
    static const struct {
        const char* name;
        uint16_t key;
    } named[] = {{"Tab", K_TAB}, {"Esc", K_ESC}, {"Enter", K_ENTER}, {"F5", K_F5},  {"F6", K_F6},
                 {"F7", K_F7},   {"F8", K_F8},   {"F9", K_F9},       {"F10", K_F10}};
    std::vector<uint16_t> k;
    for (size_t at = 0; at < label.size();) {
        if (label[at] == ' ') {
            ++at;
            continue;
        }
        if (label[at] == '\'') {
            const size_t end = label.find('\'', at + 1);
            for (size_t i = at + 1; i < std::min(end, label.size()); ++i)
                k.push_back(key_of_char(static_cast<uint8_t>(label[i])));
            // A quote with no closing quote runs to the end of the label.
            at = end == std::string::npos ? label.size() : end + 1;
            continue;
        }
        const size_t end = std::min(label.find(' ', at), label.size());
        const std::string word = label.substr(at, end - at);
        at = end;
        if (word.size() == 1) {
            k.push_back(key_of_char(static_cast<uint8_t>(word[0])));
            continue;
        }
        for (const auto& n : named)
            if (word == n.name) k.push_back(n.key);
    }
    return k;
}

// Reads back the numbered lines model_describe writes. Lines without "digits. " after leading
// blanks, and step texts it does not know, are skipped.
std::vector<model_step> model_parse(const std::string& replay) {
    std::vector<model_step> steps;
    size_t at = 0;
    while (at < replay.size()) {
        size_t end = replay.find('\n', at);
        if (end == std::string::npos) end = replay.size();
        std::string l = replay.substr(at, end - at);
        at = end + 1;
        const size_t b = l.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        l.erase(0, b);
        const size_t dot = l.find(". ");
        if (dot == std::string::npos || l.find_first_not_of("0123456789") != dot) continue;
        l.erase(0, dot + 2);
        model_step s;
        long long v = 0;
        char word[16] = "";
        if (l.rfind("caller: \"", 0) == 0) {
            s.kind = MK_LINE;
            // Strips the 9-byte prefix `caller: "` and the closing quote.
            const std::string q = l.substr(9, l.size() - 10);
            for (size_t i = 0; i < q.size(); ++i) {
                // Decodes the \xHH escapes model_step_text writes; i is moved past the three bytes
                // after the backslash.
                if (q[i] == '\\' && i + 3 < q.size() + 0 && q[i + 1] == 'x') {
                    s.text += static_cast<char>(std::stoi(q.substr(i + 2, 2), nullptr, 16));
                    i += 3;
                } else {
                    s.text += q[i];
                }
            }
            s.mark = model_mark(s.text);
        } else if (l.rfind("operator: ", 0) == 0) {
            s.kind = MK_KEYS;
            s.text = l.substr(10);
            s.keys = model_keys(s.text);
            s.mark = model_mark(s.text);
        } else if (l.rfind("link up", 0) == 0) {
            s.kind = MK_LINK_UP;
            s.flag = l.find("mailbox sending") != std::string::npos;
        } else if (l == "link lost") {
            s.kind = MK_LOST;
        } else if (l.rfind("link lost and", 0) == 0) {
            s.kind = MK_RELINK;
        } else if (std::sscanf(l.c_str(), "controller: status %3s", word) == 1) {
            s.kind = MK_STATUS;
            for (int i = 0; i < 8; ++i)
                if (std::strcmp(word, status_name(i)) == 0) s.value = i;
            s.flag = l.find("mailbox sending") != std::string::npos;
        } else if (std::sscanf(l.c_str(), "clock set %lld s", &v) == 1) {
            s.kind = MK_CLOCK;
            s.value = v;
        } else if (std::sscanf(l.c_str(), "%lld s pass", &v) == 1) {
            s.kind = MK_WAIT;
            s.value = v;
        } else {
            continue;
        }
        steps.push_back(s);
    }
    return steps;
}

std::string model_step_text(const model_step& s) {
    char b[160];
    switch (s.kind) {
    case MK_LINE: {
        std::string t;
        for (char c : s.text) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Backslash and the double quote are escaped too, so model_parse can read the text
            // back unchanged.
            if (u < 0x20 || u >= 0x7F || c == '\\' || c == '"') {
                std::snprintf(b, sizeof b, "\\x%02X", u);
                t += b;
            } else {
                t += c;
            }
        }
        return "caller: \"" + t + "\"";
    }
    case MK_KEYS: return "operator: " + s.text;
    case MK_LINK_UP:
        return std::string("link up (") + (s.flag ? "mailbox sending)" : "caller sending)");
    case MK_LOST: return "link lost";
    case MK_RELINK: return "link lost and a new link in the same second";
    case MK_STATUS:
        std::snprintf(b, sizeof b, "controller: status %s, %s", status_name(s.value),
                      s.flag ? "mailbox sending" : "caller sending");
        return b;
    case MK_WAIT: return std::to_string(s.value) + " s pass";
    case MK_CLOCK:
        // Positive jumps get an explicit '+'; std::to_string already writes the sign of negative
        // ones.
        return "clock set " + std::string(s.value > 0 ? "+" : "") + std::to_string(s.value) + " s";
    }
    return "?";
}

std::string model_describe(uint64_t seed, const std::vector<model_step>& steps,
                           const model_result& r) {
    const model_station st = model_station_of(seed);
    // The seed line gives the environment setting that reruns this case.
    std::string out = "session model: seed " + std::to_string(seed) +
                      " (rerun: HFMBX_MODEL_SEED=" + std::to_string(seed) + ")\n";
    out += std::string("station: ") + (st.mars ? "TARN" : "ORBE") +
           ", AUTOREGISTER=" + (st.autoregister ? "1" : "0") +
           (st.privcall ? ", PRIVCALL=W4PVC" : "") + (st.autolog_off ? ", AUTOLOG=0" : "") + "\n";
    for (size_t i = 0; i < steps.size(); ++i)
        out += "  " + std::to_string(i + 1) + ". " + model_step_text(steps[i]) + "\n";
    // failed_at is 0-based; the report numbers steps from 1, as the list above does.
    if (r.failed) out += "after step " + std::to_string(r.failed_at + 1) + ": " + r.what + "\n";
    return out;
}
