// Fuzz target of a whole session on the air, on the message tests' fixture
// (a scratch station, a recording controller, a fake clock): the greeting,
// then received lines to the interpreter or, while a forwarding pass runs,
// to the forwarding dialogue, each followed by the pumps that send.
//
// The first byte of an input sets the station: bit 0 the message-center
// personality, 1 AUTOLOG=0, 2 AUTOREGISTER=1, 3 PRIVCALL=W1XYZ, 4 N1XYZ
// registered as a forwarding partner, 5 this station starts a forwarding
// pass to N1XYZ after the greeting. The rest are lines ending in '\n' (cut
// at 95 bytes as the channel cuts them); a line starting with byte 1 lets
// its second byte's worth of seconds pass through the main loop, one
// starting with byte 2 loses the link and brings a new one up.
#include "fuzz/targets.h"

#include "channel/channel.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/afwd.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "platform/process.h"
#include "program/link_watch.h"
#include "session/greeting.h"
#include "session/mbo_line.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"
#include "tests/support/mail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct session_run : mail_test {
    bool privcall = false;
    void TestBody() override {}

    void set_up(uint8_t flags) {
        station_test::SetUp();
        std::string config;
        if (flags & 2) config += "AUTOLOG=0\r\n";
        if (flags & 4) config += "AUTOREGISTER=1\r\n";
        privcall = flags & 8;
        if (privcall) config += "PRIVCALL=W1XYZ\r\n";
        start(flags & 1, config);
        dir.write("FORWARD.VRD", "#NENG.CT N1XYZ\r\nN1XYZ N1XYZ\r\n");
        add_user("N1XYZ", flags & 16 ? UF_BBS : 0);
        add_user("W1XYZ");
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N1XYZ", "K9ABC", {"Subject", "Private text"});
        put_msg(MS_AMTOR | MS_BULLETIN | MS_PENDING, "ALL", "K9ABC", {"News", "Bulletin text"},
                "#NENG.CT");
        put_msg(MS_AMTOR | MS_TRAFFIC | MS_PENDING, "06001", "K9ABC", {"QTC 1", "Traffic"},
                "NTSCT");
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W2ZZZ", "K9ABC", {"Other", "Not for you"});
        link_up();
        if (flags & 32) {
            std::strcpy(core.remote_call, "N1XYZ");
            lnk.sending = 1;
            fwd.fwd_request = 1;
            afwd_line(nullptr);
            drain();
        }
    }
    void link_up() {
        lnk.link_mode = LM_ARQ;
        lnk.link_status = LS_IDL;
        lnk.sending = 1;
        lnk.tx_ready = 1;
        link_greeting();
        show(">> greeting\n" + drain());
    }
    void link_down() {
        lnk.link_mode = LM_FEC;
        lnk.link_status = LS_SBY;
        link_lost();
        drain();
        if (xfr.send_fp || xfr.xmit_fp || xfr.rfile)
            fuzz_fail("session: a file is open after the link ended");
        if (core.logged_in) fuzz_fail("session: still logged in after the link ended");
    }
    void hear(const std::string& line) {
        lnk.sending = 0; // the partner has the turn
        (core.fwd_active ? afwd_line : mbo_line)(line.c_str());
        lnk.sending = 1;
        show("<< " + line + "\n" + drain());
    }
    // With FUZZ_SHOW set, the dialogue on stderr (reading a reproducer).
    static void show(const std::string& text) {
        static const bool on = std::getenv("FUZZ_SHOW") != nullptr;
        if (on) std::fprintf(stderr, "%s\n", text.c_str());
    }
    void wait(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clk.advance_ms(1000);
            passes(1);
            drain();
        }
    }
    void check() {
        if (mbo.privileged && !(privcall && std::strcmp(core.remote_call, "W1XYZ") == 0))
            fuzz_fail("session: privileges for a call that has none");
    }
    void run(const uint8_t* data, size_t size) {
        try {
            go(data, size);
        } catch (const process_exit&) {
        }
        TearDown();
    }
    void go(const uint8_t* data, size_t size) {
        set_up(data[0]);
        check();
        std::string line;
        for (size_t i = 1; i <= size; ++i) {
            if (i < size && data[i] != '\n') {
                if (line.size() < RX_LINE_MAX) line += static_cast<char>(data[i]);
                continue;
            }
            if (!line.empty() && line[0] == 1)
                wait(line.size() > 1 ? static_cast<unsigned char>(line[1]) % 64 : 1);
            else if (!line.empty() && line[0] == 2) {
                link_down();
                link_up();
            } else
                hear(line);
            check();
            line.clear();
        }
        link_down();
    }
};

} // namespace

int fuzz_session(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    session_run().run(data, size);
    return 0;
}
