// The local session in-process: the operator plays the remote station with
// no controller attached (AMTPORT -1) while the real main loop runs on the
// fake clock, screen and keyboard.
#include "channel/a_send.h"
#include "channel/channel.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/refresh.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "logs/log.h"
#include "program/main_loop.h"
#include "session/aab.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <cstring>
#include <string>

namespace {

struct local_session : station_test {
    scratch_dir dir;
    void SetUp() override {
        station_test::SetUp();
        std::strcpy(settings.mycall, "K9ABC");
        // The link is the operator's (keyboard mode): no greeting holds back
        // the typed text, and no identification is due yet.
        core.mbo_on = 0;
        tmr.ident_time = core.now;
        ctl_hooks.aab_start = aab_start; // as start-up installs it
        // A stand-in interpreter: answers every line with a prompt.
        chn.mbo_line = [](const char* l) {
            lines.emplace_back(l);
            a_send(1, "NO MSGS GA+?");
        };
    }
    // Passes until the keyboard is empty and one more.
    void run() {
        for (int i = 0; i < 200 && kb.hit(); ++i) passes();
        passes();
    }
    // F5: the caller links; the link settles, the mailbox takes the turn
    // and greets (received text is dropped until then). The channel window
    // is cleared after the greeting.
    void link_up() {
        kb.push(K_F5);
        run();
        for (int s = 0; s < 6; ++s) {
            clk.advance_ms(1000);
            passes(2);
        }
        ASSERT_EQ(core.greet_state, 0);
        echoed();
        wselect(con.chan_wdo);
        wclear();
        wselect(con.kbd_wdo);
        wclear();
    }
    static std::string status_link() { return scr.row_text(1).substr(69, 11); }
};

} // namespace

TEST_F(local_session, link_keys_drive_the_status_line) {
    struct row {
        uint16_t key;
        const char* shown;
    };
    const row rows[] = {
        {K_F5, "RCV/ARQ/IDL"}, {K_F6, "RCV/ARQ/TFC"}, {K_F7, "RCV/FEC/IDL"}, {K_F8, "RCV/FEC/SBY"}};
    for (const row& r : rows) {
        kb.push(r.key);
        run();
        EXPECT_EQ(status_link(), r.shown) << r.key;
        EXPECT_EQ(lnk.link_changed, 0); // drawn and cleared
    }
}

TEST_F(local_session, a_caller_that_links_is_greeted_and_then_asked_to_log_in) {
    kb.push(K_F5);
    kb.type("early\r"); // typed while the link settles: dropped
    run();
    EXPECT_EQ(core.greet_state, 1);
    for (int s = 0; s < 6; ++s) {
        clk.advance_ms(1000);
        passes(2);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(status_link(), "SND/ARQ/IDL");
    EXPECT_EQ(row(3), "\x03"
                      "de k9abc orbe 2.09 standby \x0f");
    // No answerback: after the settling and the idle seconds, the sign-on.
    for (int s = 0; s < 14; ++s) {
        clk.advance_ms(1000);
        passes(2);
    }
    EXPECT_NE(rows(4, 5).find(".please login+?"), std::string::npos);
}

TEST_F(local_session, typed_text_reaches_the_interpreter_and_the_reply_is_echoed) {
    link_up();
    kb.type("list\r");
    run();
    EXPECT_EQ(lines, (std::vector<std::string>{"LIST"}));
    // The channel window: the caller's line, then the mailbox's reply as the
    // echo shows it (small letters with LOWERCASE 0, the turn marker's glyph),
    // the "+?" ending the line.
    EXPECT_EQ(row(2), "LIST");
    EXPECT_EQ(row(3), "\x03no msgs ga+?");
    EXPECT_EQ(row(4), "");
    // The keyboard window shows the program's text as it was handed over.
    EXPECT_EQ(row(22), "NO MSGS GA+?");
    EXPECT_EQ(lnk.tx_ready, 1);
}

TEST_F(local_session, the_log_file_holds_the_exchange_byte_for_byte) {
    link_up();
    std::strcpy(settings.alog, "LOG");
    log_open();
    kb.type("r 12\r");
    run();
    log_close();
    EXPECT_EQ(dir.read("LOG"), "R 12\r\nno msgs ga+?\r\n");
}

TEST_F(local_session, the_end_code_ends_the_session) {
    kb.push(K_F5);
    run();
    core.session_state = SS_INP;
    redraw.status_dirty = 1;
    run();
    EXPECT_EQ(scr.row_text(1).substr(9, 3), "INP");
    a_send(2, "SK\n\x04");
    run();
    EXPECT_EQ(core.session_state, SS_SBY);
    EXPECT_EQ(scr.row_text(1).substr(9, 3), "SBY");
}

TEST_F(local_session, an_end_signal_closes_the_files_and_exits_0) {
    std::strcpy(settings.alog, "LOG");
    log_open();
    kb.type("qrv?\r");
    run();
    try {
        end_on_signal();
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(logs.log_fp, nullptr);
    EXPECT_EQ(core.quit_requested, 1);
    EXPECT_EQ(dir.read("LOG"), "QRV?\r\nno msgs ga+?\r\n");
}
