// The caller's durable operations in the fault sweep (see
// tests/support/fault_sweep.h), through the session as a caller drives them:
// filing a message (SP), filing a forwarded one (a partner's AFAF), the
// filing of a message whose link was lost, CANCEL, and the registration of a
// new caller. A failure is
// reported, and never taken as done: "Filed" goes out only for a message that
// is listed and whole after a fresh start, "Msg Cancelled" only for a record
// cancelled on disk, a login as a registered user only for a call in the
// register.
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "session/login.h"
#include "session/user_rec.h"
#include "session/users.h"
#include "store/msdir.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/mail.h"

#include <string>
#include <vector>

namespace {

struct caller_sweep : mail_test {
    std::string out;     // what the caller was sent during the operation
    int32_t opened = 0;  // the number of the message the operation opened
    int32_t own = 0;     // a message the caller W1XYZ sent
    int32_t pending = 0; // a message waiting for W1XYZ

    // Two messages on file, the caller W1XYZ and the partner N1XYZ
    // registered, `who` logged in (null: nobody).
    station_expect build(const char* who) {
        restart();
        lnk.sending = 1;
        add_user("N1XYZ", UF_BBS);
        add_user("W1XYZ");
        own = put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "K1ABC", "W1XYZ", {"Mine", "Body"});
        pending = put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "K1ABC", {"Yours", "Body"});
        if (who) log_in(who);
        out.clear();
        opened = 0;
        station_expect e;
        for (int32_t n : {own, pending}) {
            e.texts[n] = file(n);
            e.kept.insert(n);
        }
        e.last = last_message_number();
        e.users = {"N1XYZ", "W1XYZ"};
        return e;
    }
    // Lines from the caller; what was sent goes to `out`, also when a
    // restart cut a line short.
    void lines(const std::vector<std::string>& ls) {
        for (const std::string& l : ls) {
            out += say(l);
            if (!opened && xfr.rfile) opened = xfr.cur_msg;
        }
    }
    // What every filing row checks: a failure reported, "Filed" only for a
    // message listed whole.
    void check_filing(const fake_files& disk, bool restarted, const station_found& f,
                      const std::string& body) {
        out += sent();
        const bool said_filed = out.find(" Filed") != std::string::npos;
        const auto m = f.listed.find(opened);
        const bool listed = opened && m != f.listed.end() && !(m->second.flags & MS_CANCELLED);
        if (said_filed) {
            EXPECT_TRUE(listed) << "\"Filed\" for a message not on disk: " << out;
        }
        if (listed) {
            EXPECT_NE(file(opened).find(body), std::string::npos) << file(opened);
        }
        if (!disk.failed) {
            EXPECT_FALSE(restarted);
            EXPECT_FALSE(f.errlog) << dir.read("ERRLOG");
            EXPECT_TRUE(listed) << out;
            return;
        }
        if (!listed) {
            EXPECT_TRUE(restarted_and_logged(disk, restarted, f)) << "failure not reported";
        }
    }
};

// Filing a caller's message (SP), a partner's forwarded one (AFAF), and the
// message whose link was lost (close_mbo files it with a note).
TEST_F(caller_sweep, filing_a_message) {
    struct filing {
        const char* name;
        const char* who;                 // logged in
        std::vector<std::string> before; // lines before the operation
        std::vector<std::string> during; // lines of the operation (none: the link is lost)
        const char* body;                // in the filed message
        bool acknowledged;               // "Nr n Filed" in a clean run
    } const filings[] = {
        {"SP",
         "W1XYZ",
         {},
         {"SP N1XYZ+?", "YES+?", "Subject", "line one", "line two", "NNNN"},
         "line two",
         true},
        {"AFAF",
         "N1XYZ",
         {},
         {"AFAF PP W1XYZ W1XYZ K1ABC 31-K1ABC", "Subject", "R:261213/0500Z 1@K1ABC",
          "forwarded text", "NNNN"},
         "forwarded text",
         true},
        {"link lost",
         "W1XYZ",
         {"SP N1XYZ+?", "YES+?", "Subject", "half a message"},
         {},
         "Link lost while receiving this message",
         false},
    };
    for (const filing& fl : filings) {
        sweep_row row;
        row.name = fl.name;
        row.build = [this, &fl] {
            station_expect e = build(fl.who); // a message opened before is not yet filed
            lines(fl.before);
            return e;
        };
        row.op = [this, &fl] {
            if (fl.during.empty()) close_mbo(1);
            lines(fl.during);
        };
        row.check = [this, &fl](const fake_files& d, bool r, const station_found& f) {
            check_filing(d, r, f, fl.body);
            if (!d.failed && fl.acknowledged) {
                EXPECT_NE(out.find("Nr " + std::to_string(opened) + " Filed"), std::string::npos);
            }
        };
        EXPECT_GT(sweep(row), 0);
    }
}

TEST_F(caller_sweep, cancel) {
    sweep_row row;
    row.name = "CANCEL";
    row.build = [this] { return build("W1XYZ"); };
    row.op = [this] { lines({"CANCEL " + std::to_string(own) + "+?"}); };
    row.check = [this](const fake_files& d, bool r, const station_found& f) {
        out += sent();
        const bool cancelled = f.listed.at(own).flags & MS_CANCELLED;
        if (out.find("Msg Cancelled") != std::string::npos) {
            EXPECT_TRUE(cancelled) << "\"Msg Cancelled\" for a record not cancelled on disk";
        }
        if (!d.failed) {
            EXPECT_FALSE(r);
            EXPECT_TRUE(cancelled);
            return;
        }
        if (!cancelled) {
            EXPECT_TRUE(restarted_and_logged(d, r, f)) << "failure not reported";
        }
    };
    EXPECT_GT(sweep(row), 0);
}

TEST_F(caller_sweep, registering_a_new_caller) {
    sweep_row row;
    row.name = "registration";
    row.build = [this] { return build(nullptr); };
    row.op = [this] { lines({"LOGIN N0NEW+?", "YES+?"}); };
    row.check = [this](const fake_files& d, bool r, const station_found& f) {
        out += sent();
        char call[8] = "N0NEW", cut[8];
        const bool registered = find_user(call, cut);
        if (!d.failed) {
            EXPECT_FALSE(r);
            EXPECT_TRUE(registered);
            EXPECT_NE(out.find("N0NEW de K9ABC"), std::string::npos) << out;
            return;
        }
        if (!registered) {
            EXPECT_TRUE(restarted_and_logged(d, r, f)) << "failure not reported: " << out;
        }
    };
    EXPECT_GT(sweep(row), 0);
}

} // namespace
