// The operator's keys: routing by console mode, the function keys, the Tab
// menu with its time-out, the help window and the mailbox switch.
#include "core/refresh.h"
#include "program/keys.h"

#include "channel/channel.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "platform/cells.h"
#include "session/mbo_state.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using rc = recording_controller;

// A keyboard that keeps the screen as it was at each read.
struct snapshot_keyboard : fake_keyboard {
    // One entry per read(): the whole screen, rows 1 to scr_rows each followed by a newline. The
    // tests index into it as if every row were scr_cols characters wide, so row r starts at offset
    // (r-1)*(scr_cols+1).
    std::vector<std::string> screens;
    // The snapshot is taken before the key is handed out, so screens[n] shows what was on screen
    // when the n-th key was asked for. After Tab and Esc, screens[0] is the plain station and
    // screens[1] the open menu.
    uint16_t read() override {
        std::string s;
        for (int r = 1; r <= scr_rows; ++r) s += scr.row_text(r) + "\n";
        screens.push_back(s);
        return fake_keyboard::read();
    }
};

// Every test starts with the snapshot keyboard and the recording controller installed, the console
// on the channel, and lowercase off. A test that needs another mode sets it after SetUp.
struct keys : station_test {
    scratch_dir dir;
    snapshot_keyboard skb;
    // The base set-up runs first; the keyboard and controller installed after it are the ones the
    // keys below are read from and sent to.
    void SetUp() override {
        station_test::SetUp();
        kbd_install(&skb);
        rc::install();
        core.console_mode = CM_CHANNEL;
        settings.lowercase = 0;
    }
    // All keys are queued before any dispatch. A key that a menu or dialog reads for itself is
    // taken from the queue inside that one kbd_dispatch call. For {K_TAB, K_ESC} there is a single
    // dispatch: Tab opens the menu, and the menu reads Esc.
    void press(std::initializer_list<uint16_t> ks) {
        for (uint16_t k : ks) skb.push(k);
        while (skb.hit()) kbd_dispatch();
    }
    // Only the mode and status change. lnk.sending is left as it was, and tests that depend on
    // whose turn it is set it themselves.
    static void arq(int16_t status = LS_IDL) {
        lnk.link_mode = LM_ARQ;
        lnk.link_status = status;
    }
    // The keyboard window's title, up to the frame line.
    static std::string title() {
        // Row 21 is the keyboard window's top border line, where the console mode's name is drawn.
        std::string r = row(21);
        // If the row holds no 0xC4 byte, find gives npos and substr returns the whole row.
        return r.substr(0, r.find('\xC4'));
    }
};

} // namespace

// Both values of settings.mars are run; only the G entry's wording is expected to differ between
// them.
TEST_F(keys, the_menu_lists_every_entry_in_its_pop_up) {
    for (int mars : {0, 1}) {
        settings.mars = static_cast<int16_t>(mars);
        // Cleared on each round, so index 1 is always this round's menu and not one left from the
        // previous round.
        skb.screens.clear();
        press({K_TAB, K_ESC});
        ASSERT_EQ(skb.screens.size(), 2u); // Tab, then the menu's key
        const std::string& s = skb.screens[1];
        const char* g = mars ? " G - Zulu/Local Time" : " G - GMT/Local Time";
        const char* entries[] = {" A - ARQ Monitor",
                                 " B - ARQ Break",
                                 " C - ARQ Call...",
                                 " D - ARQ Autoforward...",
                                 " E - End Link",
                                 " F - Change Remote Call...",
                                 g,
                                 " H - Additional Help...",
                                 " I - Identify",
                                 " J - Read Event Log",
                                 " K - Keyboard/Mailbox",
                                 " L - Read Log",
                                 " M - Message Manager",
                                 " N - New Page",
                                 " P - Printer On/Off",
                                 " Q - Quit...",
                                 " R - Channel Reset",
                                 " S - Send File...",
                                 " T - Carrier Test",
                                 " W - Clear Windows",
                                 " Z - MERVOX Logout",
                                 " Selection: "};
        // Rows 2-23 inside the border from column 53.
        for (int i = 0; i < 22; ++i) {
            // Offset of column 53 in row i+2 of the snapshot. With scr_cols at 80, entry 0 (row 2)
            // starts at 1*81+52 = 133.
            size_t at = static_cast<size_t>(i + 1) * (scr_cols + 1) + 52;
            // Only as many characters as the entry has are compared, so padding and the border
            // after the text are not checked.
            std::string text = s.substr(at, std::strlen(entries[i]));
            EXPECT_EQ(text, entries[i]) << "row " << i + 2;
        }
        EXPECT_EQ(static_cast<uint8_t>(s[51]), 0xDA); // top-left corner at (52, 1)
        EXPECT_EQ(row(2).size() < 52u, true);         // closed again
    }
}

// No key follows Tab, so the menu's wait runs out on the test clock. The check is that nothing was
// changed, drawn or sent.
TEST_F(keys, the_menu_closes_after_60_seconds_and_changes_nothing) {
    // Starting in the message manager makes the unchanged mode visible; Esc, by contrast, moves
    // the console to the channel.
    set_kbd_msgmgr();
    const std::string before = rows(1, 25);
    // Zeroed so that any flag set by the timed-out menu shows up in the sum at the end.
    redraw.status_dirty = redraw.printer_dirty = lnk.link_changed = 0;
    const int64_t t = clk.wall();
    press({K_TAB});
    // More than 60 and at most 62 seconds pass before the menu gives up.
    EXPECT_GT(clk.wall() - t, 60);
    EXPECT_LE(clk.wall() - t, 62);
    EXPECT_EQ(core.now, clk.wall()); // the clock was followed meanwhile
    // The menu's pop-up is removed without leaving any trace on the 25 rows.
    EXPECT_EQ(rows(1, 25), before);
    EXPECT_EQ(core.console_mode, CM_MSGMGR);
    EXPECT_EQ(redraw.status_dirty + redraw.printer_dirty + lnk.link_changed, 0);
    EXPECT_EQ(rc::sent, "");
}

// Leaving the menu with Esc from the message manager switches the console to the channel and sets
// all three redraw flags, which the sum of 3 checks.
TEST_F(keys, leaving_the_menu_returns_the_message_manager_to_the_channel) {
    set_kbd_msgmgr();
    EXPECT_EQ(title(), "KBD:MsgMgr");
    press({K_TAB, K_ESC});
    EXPECT_EQ(title(), "KBD:Channel");
    EXPECT_EQ(core.console_mode, CM_CHANNEL);
    EXPECT_EQ(redraw.status_dirty + redraw.printer_dirty + lnk.link_changed, 3);
    set_kbd_msgmgr();
    press({K_TAB, 0}); // a wait ended without a key: Esc
    EXPECT_EQ(core.console_mode, CM_CHANNEL);
}

// Each case sets mode, status, whose turn and monitoring, then one key; the console mode that
// follows is compared.
TEST_F(keys, typing_on_an_idle_channel_opens_the_message_manager) {
    struct c {
        int16_t mode, status, sending, monitoring;
        uint16_t key;
        int16_t console_after;
    };
    const c cases[] = {
        {LM_FEC, LS_SBY, 0, 0, key_of_char('l'), CM_MSGMGR},
        {LM_ARQ, LS_IDL, 0, 1, key_of_char('l'), CM_MSGMGR},  // monitoring
        {LM_FEC, LS_SBY, 1, 0, key_of_char('l'), CM_CHANNEL}, // FEC transmission
        {LM_FEC, LS_SBY, 0, 0, key_of_char(' '), CM_CHANNEL}, // a blank is no command
        {LM_ARQ, LS_IDL, 0, 0, key_of_char('l'), CM_CHANNEL}, // linked
    };
    for (const c& k : cases) {
        // Resets the console to the channel before every case, so a case that switched to the
        // message manager does not carry over.
        set_kbd_channel();
        lnk.link_mode = k.mode;
        lnk.link_status = k.status;
        lnk.sending = k.sending;
        core.monitoring = k.monitoring;
        press({k.key});
        // On failure the mode, status and sending values are printed run together to identify the
        // case.
        EXPECT_EQ(core.console_mode, k.console_after) << k.mode << k.status << k.sending;
        EXPECT_EQ(title(), k.console_after == CM_MSGMGR ? "KBD:MsgMgr" : "KBD:Channel");
    }
    // Linked: the letter went to the line editor, not to the message manager.
    EXPECT_STREQ(chn.kbd_word, "l");
}

TEST_F(keys, function_keys_act_on_the_link) {
    // F10 during ARQ: the half-typed word goes out before the turn-over.
    arq();
    press({key_of_char('h'), key_of_char('i'), K_F10});
    EXPECT_EQ(rc::sent, "hi+?");
    // F9 during ARQ: the turn marker; the local session returns to the channel.
    rc::sent.clear();
    // Local session mode and the dialled flag are set beforehand so the checks below show F9
    // clearing both.
    core.console_mode = CM_LOCAL;
    fwd.fwd_dialled = 1;
    press({K_F9});
    EXPECT_EQ(rc::sent, "\x03");
    EXPECT_EQ(fwd.fwd_dialled, 0);
    EXPECT_EQ(core.console_mode, CM_CHANNEL);
    // Without a link: F9 starts FEC and leaves mailbox mode, F10 ends it, Del is "LO".
    lnk.link_mode = LM_FEC;
    rc::sent.clear();
    // One press, three keys: each key contributes exactly one controller byte, in key order.
    press({K_F9, K_F10, K_DEL});
    EXPECT_EQ(rc::sent, "\x02\x04\x7F");
    EXPECT_EQ(core.mbo_on, 0);
}

TEST_F(keys, esc_cancels_a_file_transfer_and_forwarding) {
    arq();
    // Two open temporary files give the cancel something to close; both pointers must be null
    // afterwards.
    xfr.send_fp = std::tmpfile();
    xfr.xmit_fp = std::tmpfile();
    xfr.send_fp_is_operator = 1;
    core.session_state = SS_TSF;
    // Logged in, so the cancelled transfer returns the session to SS_OPN. The link-identity test
    // shows a caller not yet logged in going to SS_SBY instead.
    core.logged_in = 1;
    fwd.fwd_request = core.fwd_call = core.fwd_active = 1;
    // 'a' is typed first so the line editor holds a word for Esc to drop.
    press({key_of_char('a'), K_ESC});
    EXPECT_EQ(xfr.send_fp, nullptr);
    EXPECT_EQ(xfr.xmit_fp, nullptr);
    EXPECT_EQ(xfr.send_fp_is_operator, 0);
    EXPECT_EQ(rc::aborts, "111"); // each file, then the line editor's ESC
    EXPECT_EQ(core.session_state, SS_OPN);
    EXPECT_EQ(fwd.fwd_request + core.fwd_call + core.fwd_active, 0);
    EXPECT_STREQ(chn.kbd_word, ""); // the line editor dropped its word
    EXPECT_EQ(rc::sent, "");
}

// Each case supplies a name, the menu letter pressed after Tab, a set-up hook, the exact
// controller bytes expected, and a predicate on the state afterwards.
TEST_F(keys, menu_entries) {
    struct c {
        const char* name;
        uint16_t key;
        void (*before)();
        const char* sent;
        bool (*after)();
    };
    const c cases[] = {
        {"A monitors", key_of_char('a'), [] {}, "\033A\006",
         [] { return core.monitoring == 1 && core.mbo_on == 0; }},
        {"B breaks in", key_of_char('B'), [] { arq(); }, "\x03", [] { return true; }},
        {"B not while sending", key_of_char('b'),
         [] {
             // This station holding the turn makes B send nothing.
             arq();
             lnk.sending = 1;
         },
         "", [] { return true; }},
        {"E ends the link", key_of_char('e'), [] { arq(); }, "\x04", [] { return true; }},
        {"E ends monitoring", key_of_char('e'), [] { core.monitoring = 1; }, "\033A",
         [] { return core.monitoring == 0 && lnk.link_changed == 0; }},
        {"G toggles the clock", key_of_char('g'), [] {}, "",
         [] { return tmr.local_clock == 0 && tmr.clock_redraw == 1; }},
        {"P printer for the channel", key_of_char('p'), [] { settings.prtlog = 1; }, "",
         [] { return settings.prtlog == 2; }},
        {"P printer for the manager", key_of_char('p'), [] { settings.prtlog = 0; }, "",
         [] { return settings.prtlog == 2; }},
        {"P back", key_of_char('p'), [] { settings.prtlog = 2; }, "",
         [] { return settings.prtlog == 1; }},
        {"R resets", key_of_char('r'), [] { core.monitoring = 1; }, "",
         [] { return core.monitoring == 0; }},
        {"T carrier test until a key", key_of_char('t'), [] {}, "\033R\002\033A",
         [] { return true; }},
        {"{ local session", key_of_char('{'), [] {}, "",
         [] { return core.console_mode == CM_LOCAL; }},
        {"} channel", key_of_char('}'), [] { core.console_mode = CM_LOCAL; }, "",
         [] { return core.console_mode == CM_CHANNEL; }},
        {"M message manager", key_of_char('m'), [] {}, "",
         [] { return core.console_mode == CM_MSGMGR; }},
        {"C while monitoring: a notice", key_of_char('c'), [] { core.monitoring = 1; }, "",
         [] { return scr.bells == 1 && core.monitoring == 1; }},
        {"D while monitoring: a notice", key_of_char('d'), [] { core.monitoring = 1; }, "",
         [] { return scr.bells == 1 && fwd.fwd_dialled == 0; }},
        {"D on a link: forwarding once this station sends", key_of_char('d'),
         [] {
             // call_known set: the remote station is identified, so D can queue forwarding.
             arq();
             core.call_known = 1;
         },
         "", [] { return fwd.fwd_request == 1 && fwd.fwd_dialled == 0; }},
        {"D on a link with nobody identified: a notice", key_of_char('d'),
         [] {
             // With no call known, D only rings the bell.
             arq();
             core.call_known = 0;
         },
         "", [] { return fwd.fwd_request == 0 && scr.bells == 1; }},
        {"D while phasing: nothing", key_of_char('d'), [] { arq(LS_PHA); }, "",
         [] { return fwd.fwd_request == 0 && fwd.fwd_dialled == 0; }},
        {"Z without a link: a notice", key_of_char('z'), [] {}, "", [] { return scr.bells == 1; }},
        {"Z while monitoring: nothing", key_of_char('z'), [] { core.monitoring = 1; }, "",
         [] { return scr.bells == 0; }},
    };
    // Every field a case sets or checks is reset before each case, so one case's result cannot
    // pass for the next one's.
    for (const c& k : cases) {
        set_kbd_channel();
        core.monitoring = 0;
        core.mbo_on = 1;
        // A default-constructed link_state clears mode, status, sending and link_changed together.
        lnk = link_state{};
        tmr.local_clock = 1;
        tmr.clock_redraw = 0;
        fwd.fwd_request = fwd.fwd_dialled = 0;
        scr.bells = 0;
        // The hook runs after the resets so it can override them, as "} channel" does by setting
        // CM_LOCAL.
        k.before();
        rc::sent.clear();
        // The carrier test runs until a key arrives, so Enter is queued behind the letter.
        if (k.key == key_of_char('t'))
            press({K_TAB, k.key, K_ENTER}); // a key ends the carrier test
        else
            press({K_TAB, k.key});
        EXPECT_EQ(rc::sent, k.sent) << k.name;
        EXPECT_TRUE(k.after()) << k.name;
    }
}

// Each case types a call at C or D and checks the bytes sent, the dialled flag, mailbox mode and
// the Calling line.
TEST_F(keys, c_and_d_call_the_selcal_of_the_call_typed) {
    struct c {
        const char* name;
        uint16_t entry;
        const char* typed;
        const char* sent;
        int16_t dialled;
    };
    // From the expectations, w1xyz gives the SELCAL WXYZ, and a call with /ab uses AB, padded with
    // blanks to four characters.
    const c cases[] = {
        {"C: the SELCAL derived", key_of_char('c'), "w1xyz\r", "\x01WXYZ\r", 0},
        {"D: the partner forwards once it answers", key_of_char('D'), "w1xyz\r", "\x01WXYZ\r", 1},
        {"a short SELCAL padded to four", key_of_char('c'), "w1xyz/ab\r",
         "\x01"
         "AB  \r",
         0},
        {"cancelled: no call, nothing to forward", key_of_char('d'), "w1\x1b", "", 0},
    };
    for (const c& k : cases) {
        set_kbd_channel();
        // Values set so each case shows what the entry overwrites: the remote call, mailbox mode
        // and the dialled flag.
        std::strcpy(core.remote_call, "****");
        core.remote_selcal[0] = '\0';
        core.mbo_on = 1;
        fwd.fwd_dialled = 1;
        rc::sent.clear();
        skb.push(K_TAB);
        skb.push(k.entry);
        // Queues each character of the string as a key, behind Tab and the entry letter.
        skb.type(k.typed);
        while (skb.hit()) kbd_dispatch();
        EXPECT_EQ(rc::sent, k.sent) << k.name;
        EXPECT_EQ(fwd.fwd_dialled, k.dialled) << k.name;
        EXPECT_EQ(core.mbo_on, 0) << k.name; // calls are made in keyboard mode
        // Only a call that was actually placed writes its Calling line to row 22.
        if (*k.sent) {
            EXPECT_EQ(row(22).substr(0, 15), "Calling: W1XYZ/") << k.name;
            EXPECT_NE(row(22).find(" on AMTOR"), std::string::npos) << k.name;
        }
    }
    EXPECT_EQ(row(22).find("/AB "), std::string::npos); // the cancelled call wrote nothing
}

// A C entry during an ARQ session first ends that session as a lost link would, waits, then calls.
TEST_F(keys, a_call_during_a_link_ends_it_as_a_lost_link_first) {
    arq();
    core.session_state = SS_OPN;
    core.logged_in = 1;
    std::strcpy(core.remote_call, "W1XYZ");
    std::strcpy(core.remote_selcal, "WXYZ");
    // The previous mode is set to ARQ so the link watch sees the old link when it ends.
    tmr.prev_link_mode = LM_ARQ;
    const int64_t t = clk.wall();
    // k1abc is typed, and the expected call bytes carry the SELCAL KABC.
    press({K_TAB, key_of_char('c'), key_of_char('k'), key_of_char('1'), key_of_char('a'),
           key_of_char('b'), key_of_char('c'), K_ENTER});
    // Standby, a second's wait, then the call.
    EXPECT_EQ(rc::sent, "\033A\x01KABC\r");
    // At least two seconds pass on the test clock between the key and the end of the call.
    EXPECT_GE(clk.wall() - t, 2);
    EXPECT_EQ(core.session_state, SS_SBY);
    EXPECT_EQ(core.logged_in, 0);
    EXPECT_EQ(core.mbo_on, 0);    // no greeting for the called station
    EXPECT_EQ(mbo.disc_armed, 0); // the new link is not dropped later
    EXPECT_EQ(rc::aborts, "11");  // the line editor's word, as on a lost link
    // The link watch does not take the old link's end for a lost link again.
    lnk.link_mode = LM_FEC;
    lnk.link_status = LS_SBY;
    passes();
    EXPECT_EQ(rc::aborts, "11");
    // Cancelled during a link: the link and its session stay.
    arq();
    tmr.prev_link_mode = LM_ARQ;
    core.session_state = SS_OPN;
    core.logged_in = 1;
    rc::sent.clear();
    // Esc at the call prompt: nothing is sent, and the login and session state stay as set.
    press({K_TAB, key_of_char('c'), K_ESC});
    EXPECT_EQ(rc::sent, "");
    EXPECT_EQ(core.logged_in, 1);
    EXPECT_EQ(core.session_state, SS_OPN);
}

TEST_F(keys, i_and_z_identify_the_station) {
    struct c {
        const char* name;
        uint16_t entry;
        int16_t mars;
        const char* suffix;
        const char* sent;
    };
    const c cases[] = {
        {"I", key_of_char('i'), 0, "", "\nW1XYZ de N0CALL\n"},
        {"I with a suffix", key_of_char('i'), 0, "P", "\nW1XYZ de N0CALL/P\n"},
        {"Z", key_of_char('z'), 0, "", "\nW1XYZ de N0CALL\nLogout\n"},
        {"Z, message center", key_of_char('z'), 1, "", "\nW1XYZ de N0CALL\nZKJ\n"},
    };
    for (const c& k : cases) {
        arq();
        settings.mars = k.mars;
        std::strcpy(settings.mycall, "N0CALL");
        std::strcpy(settings.mysuffix, k.suffix);
        std::strcpy(core.remote_call, "W1XYZ");
        // ident_due is set so the check shows both entries clearing it.
        tmr.ident_due = 1;
        rc::sent.clear();
        press({K_TAB, k.entry});
        EXPECT_EQ(rc::sent, k.sent) << k.name;
        EXPECT_EQ(tmr.ident_due, 0) << k.name;
    }
}

TEST_F(keys, send_file) {
    using namespace std::string_literals;
    // The station directory holds a mixed-case text file, a stored message under MESSAGES/17, and
    // a FIFO.
    dir.write("Notes.txt", "LINE ONE\r\n");
    dir.write("MESSAGES/17", "STORED\r\n");
    // The FIFO must exist, or the case that expects it to be refused would prove nothing.
    ASSERT_EQ(::mkfifo((dir.path() + "/PIPE").c_str(), 0600), 0);
    auto type = [&](const char* text) { skb.type(text); };
    // Returns "-" when no file is open or nothing could be read. Each call reads one line further
    // into the file.
    auto first_line = [] {
        char buf[64] = "";
        if (!xfr.send_fp || !std::fgets(buf, sizeof buf, xfr.send_fp)) return std::string("-");
        return std::string(buf);
    };
    // Not while the other station has the turn: a notice and no dialog.
    arq();
    lnk.sending = 0;
    int64_t t = clk.wall();
    // With the other station holding the turn no dialog opens, so the digits and Enter after S go
    // to the channel as typed text.
    press({K_TAB, key_of_char('s'), key_of_char('1'), key_of_char('7'), K_ENTER});
    EXPECT_EQ(scr.bells, 1);
    EXPECT_GE(clk.wall() - t, 2); // the notice's two seconds
    EXPECT_EQ(xfr.send_fp, nullptr);
    EXPECT_EQ(rc::sent, "17\n"); // the name went to the channel
    struct c {
        const char* name;
        const char* typed;
        const char* line; // the file's first line; "-" none open
        int16_t bells;
    };
    const c cases[] = {
        {"a file of the station directory, any case", "NOTES.TXT\r", "LINE ONE\n", 0},
        {"a stored message", "17\r", "STORED\n", 0},
        {"missing", "18\r", "-", 1},
        {"a FIFO never ends: not a file to send", "PIPE\r", "-", 1},
        {"Esc", "17\x1b", "-", 0},
        {"no name", "\r", "-", 0},
    };
    // lnk.sending is 1 in every case, so the dialog opens.
    for (const c& k : cases) {
        lnk.sending = 1;
        scr.bells = 0;
        skb.screens.clear();
        skb.push(K_TAB);
        skb.push(key_of_char('s'));
        type(k.typed);
        while (skb.hit()) kbd_dispatch();
        // screens[2] is the read of the third key, after Tab and S, and shows the prompt.
        EXPECT_NE(skb.screens.at(2).find("File to send:"), std::string::npos) << k.name;
        EXPECT_EQ(first_line(), k.line) << k.name;
        // The operator flag is 1 exactly when a file was opened.
        EXPECT_EQ(xfr.send_fp_is_operator, xfr.send_fp ? 1 : 0) << k.name;
        EXPECT_EQ(scr.bells, k.bells) << k.name;
        // The file is closed and both fields cleared so the next case starts with nothing being
        // sent.
        if (xfr.send_fp) std::fclose(xfr.send_fp);
        xfr.send_fp = nullptr;
        xfr.send_fp_is_operator = 0;
    }
    // A second file takes the place of one still being sent; a name not
    // found leaves the first going.
    lnk.sending = 1;
    press({K_TAB, key_of_char('s'), key_of_char('1'), key_of_char('7'), K_ENTER});
    FILE* first = xfr.send_fp;
    ASSERT_NE(first, nullptr);
    // No file named 9 exists; the first file keeps being sent.
    press({K_TAB, key_of_char('s'), key_of_char('9'), K_ENTER});
    EXPECT_EQ(xfr.send_fp, first);
    skb.push(K_TAB);
    skb.push(key_of_char('s'));
    // Lowercase is typed and the mixed-case file is still found; it replaces the message being
    // sent.
    type("notes.txt\r");
    while (skb.hit()) kbd_dispatch();
    EXPECT_EQ(first_line(), "LINE ONE\n");
}

// Text is written into both windows first, then W must leave them empty.
TEST_F(keys, w_clears_both_windows) {
    wputs(con.chan_wdo, "RECEIVED");
    wputs(con.kbd_wdo, "TYPED");
    press({K_TAB, key_of_char('w')});
    // The channel window's rows come back empty.
    EXPECT_EQ(rows(2, 20), std::string(18, '\n'));
    EXPECT_EQ(row(22), "");
}

// J and L are each used once with no log file present; each rings the bell and shows a two-second
// notice.
TEST_F(keys, log_entries_without_a_log_tell_the_operator) {
    const int64_t t = clk.wall();
    press({K_TAB, key_of_char('j')});
    press({K_TAB, key_of_char('l')});
    EXPECT_GE(clk.wall() - t, 4); // two notices of two seconds
    EXPECT_EQ(scr.bells, 2);
}

// N at the confirmation leaves the program running and the screen as it was.
TEST_F(keys, quit_not_confirmed_returns_to_the_station) {
    const std::string before = rows(1, 25);
    press({K_TAB, key_of_char('q'), key_of_char('n')});
    EXPECT_EQ(core.quit_requested, 0);
    EXPECT_NE(skb.screens.back().find("Confirm Ending Program (Y/N)?"), std::string::npos);
    // Row 1 is left out of the comparison; rows 2 to 25 must match the screen from before.
    EXPECT_EQ(rows(2, 25), before.substr(before.find('\n') + 1));
}

TEST_F(keys, help_window_shows_the_file_or_says_it_is_missing) {
    // F1 opens the help window directly, without the menu. With no help file, it says so and Esc
    // closes it.
    press({K_F1, K_ESC});
    EXPECT_NE(skb.screens.back().find("Help file not found."), std::string::npos);
    EXPECT_NE(skb.screens.back().find("Press any key to continue..."), std::string::npos);
    EXPECT_EQ(row(2), "");
    // Found regardless of case; a line longer than a piece goes on below, a
    // line of one piece takes one row, a NUL byte loses nothing after it.
    using namespace std::string_literals;
    // Lines built to test the layout: 77 x's followed by TAIL, 81 characters in all; MID and DLE
    // separated by a NUL; exactly 77 y's.
    dir.write("helpwdo", "FIRST\r\n" + std::string(77, 'x') + "TAIL\r\nMID\0DLE\r\n"s +
                             std::string(77, 'y') + "\r\nLAST\r\n");
    press({K_TAB, key_of_char('h'), K_ESC});
    const std::string& s = skb.screens.back();
    // Row r of the last snapshot, 78 characters from column 2, at 81 bytes per snapshot row.
    auto line = [&](int r) { return s.substr(static_cast<size_t>(r - 1) * 81 + 1, 78); };
    EXPECT_EQ(line(2).substr(0, 6), "FIRST ");
    // The 81-character line shows its first 77 characters on row 3, and TAIL continues on row 4.
    EXPECT_EQ(line(3).substr(0, 77), std::string(77, 'x'));
    EXPECT_EQ(line(4).substr(0, 5), "TAIL ");
    // The bytes on either side of the NUL are shown joined as MIDDLE.
    EXPECT_EQ(line(5).substr(0, 7), "MIDDLE ");
    // 77 characters fit in one row; the row then ends with a blank and no extra row is used.
    EXPECT_EQ(line(6).substr(0, 78), std::string(77, 'y') + " ");
    EXPECT_EQ(line(7).substr(0, 5), "LAST ");
    // The row after the file's last line is blank.
    EXPECT_EQ(line(8).substr(0, 5), "     ");
}

// Each case gives the mailbox state before, the link status, the session state and NCNC due, then
// the bytes expected from one toggle and the mailbox state after it.
TEST_F(keys, the_mailbox_switch_tells_a_linked_station) {
    struct c {
        const char* name;
        int16_t mbo_on, status, session, ncnc;
        const char* sent;
        int16_t mbo_after;
    };
    const c cases[] = {
        // The editor's break, then a_send's turn marker and the text (a last
        // word without a blank stays in the editor).
        {"off, linked", 1, LS_IDL, SS_OPN, 0, "\x03\x03\nPlease Standby...\n", 0},
        {"off, NCNC due", 1, LS_IDL, SS_OPN, 1, "\x03\x03\n", 0},
        {"off, standby", 1, LS_SBY, SS_SBY, 0, "\x03", 0},
        {"on, idle session", 0, LS_IDL, SS_SBY, 0, "\x03\x03\n.MBO On - Please Login+?", 1},
        {"on, in a session", 0, LS_IDL, SS_OPN, 0, "\x03\x03\n.MBO On GA+?", 1},
        {"phasing: only the bell", 1, LS_PHA, SS_SBY, 0, "", 1},
    };
    for (const c& k : cases) {
        arq(k.status);
        lnk.sending = 1; // this station has the turn: no turn marker of a_send
        core.mbo_on = k.mbo_on;
        core.session_state = k.session;
        mbo.ncnc_due = k.ncnc;
        rc::sent.clear();
        // The line editor is emptied so only the toggle's own output is recorded.
        chn.kbd_len = 0;
        chn.kbd_word[0] = '\0';
        scr.bells = 0;
        toggle_mailbox();
        EXPECT_EQ(rc::sent, k.sent) << k.name;
        EXPECT_EQ(core.mbo_on, k.mbo_after) << k.name;
        EXPECT_EQ(scr.bells, k.status == LS_PHA ? 1 : 0) << k.name;
        // NCNC due is cleared in every case, whichever way the toggle goes.
        EXPECT_EQ(mbo.ncnc_due, 0) << k.name;
    }
    // Off: the session's files are closed; a caller who logged in stays at
    // command level, anyone else starts again from the login.
    for (int16_t logged : {1, 0}) {
        arq();
        core.mbo_on = 1;
        core.session_state = SS_OUT;
        core.logged_in = logged;
        xfr.xmit_fp = std::tmpfile();
        xfr.send_fp = std::tmpfile();
        toggle_mailbox();
        EXPECT_EQ(xfr.xmit_fp, nullptr);
        EXPECT_EQ(xfr.send_fp, nullptr);
        EXPECT_EQ(core.session_state, logged ? SS_OPN : SS_SBY);
        rc::sent.clear();
        toggle_mailbox(); // on again: the caller is told what to do
        EXPECT_EQ(rc::sent,
                  logged ? "\x03\x03\n.MBO On GA+?" : "\x03\x03\n.MBO On - Please Login+?");
    }
    // Reset after the loop so the forwarding case starts with nobody logged in.
    core.logged_in = 0;
    // Forwarding in progress: stopped with CNCN, mailbox off.
    core.mbo_on = 1;
    // Forwarding in progress when the mailbox is turned off.
    core.fwd_active = 1;
    rc::sent.clear();
    rc::aborts.clear();
    toggle_mailbox();
    EXPECT_EQ(rc::sent, "\x03\nCNCN +?");
    EXPECT_EQ(rc::aborts, "0");
    EXPECT_EQ(core.fwd_active + core.mbo_on, 0);
}

// Uses the fixture's own keyboard kb and no controller, so the local session is driven only by
// main-loop passes.
TEST_F(keys, tab_brace_and_f5_bring_up_the_local_session) {
    settings.amtport = -1;
    ctl_install(nullptr);
    kbd_install(&kb);
    kb.push(K_TAB);
    kb.push(key_of_char('{'));
    kb.push(K_F5);
    // Passes run until the three keys are used up, at most 50 of them.
    for (int i = 0; i < 50 && kb.hit(); ++i) passes();
    passes();
    EXPECT_EQ(core.console_mode, CM_LOCAL);
    // The status row's last eleven columns show the local session as an idle ARQ link.
    EXPECT_EQ(scr.row_text(1).substr(69, 11), "RCV/ARQ/IDL");
    // The mailbox greets the operator playing the caller, who then types.
    for (int s = 0; s < 6; ++s) {
        clk.advance_ms(1000);
        passes(2);
    }
    EXPECT_NE(rows(2, 4).find("orbe 2.09 standby"), std::string::npos);
    kb.type("hello\r");
    for (int i = 0; i < 50 && kb.hit(); ++i) passes();
    // Typed in lowercase, the line reaches the mailbox as HELLO.
    EXPECT_EQ(lines, (std::vector<std::string>{"HELLO"}));
    EXPECT_NE(rows(2, 4).find("HELLO"), std::string::npos);
}
