// The console layout and the status line on the cell buffer.
#include "console/layout.h"
#include "core/refresh.h"
#include "program/reset.h"

#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/keyboard.h"
#include "program/keys.h"
#include "program/link_watch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string H = "\xC4"; // horizontal line

// Builds n line cells for the expected text of a row.
std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += H;
    return s;
}

// Every test starts from reset_all with a fake keyboard. TearDown frees the windows and uninstalls
// the keyboard and controller, so no hooks carry over to the next test.
struct layout : ::testing::Test {
    fake_keyboard kb;
    void SetUp() override {
        reset_all();
        kbd_install(&kb);
    }
    void TearDown() override {
        console_reset();
        kbd_install(nullptr);
        ctl_install(nullptr);
    }
    // Columns are counted from 1 as on screen, hence from - 1.
    static std::string row(int r, int from, int n) { return scr.row_text(r).substr(from - 1, n); }
};

// One link_watch pass draws the start-up status line, leaves the keyboard window current and
// clears the status and printer flags.
TEST_F(layout, first_pass_shows_the_start_up_status_line) {
    screen_setup();
    EXPECT_EQ(wcurrent(), con.chan_wdo);
    link_watch();
    // 17 + 52 + 11 cells make the full 80 columns.
    EXPECT_EQ(scr.row_text(1), "ORBE:MBO/SBY:****" + lines(52) + "XXX/XXX/XXX");
    // 11 + 63 + 6 cells make the full 80 columns.
    EXPECT_EQ(scr.row_text(21), "KBD:Channel" + lines(63) + "PTR:NC");
    EXPECT_EQ(scr.at(1, 1).attr, attr_of(settings.statfore, settings.statback));
    EXPECT_EQ(scr.at(1, 2).attr, attr_of(settings.wdofore, settings.wdoback));
    EXPECT_EQ(wcurrent(), con.kbd_wdo);
    EXPECT_EQ(redraw.status_dirty, 0);
    EXPECT_EQ(redraw.printer_dirty, 0);
}

TEST_F(layout, personality_and_mode_words) {
    struct c {
        int16_t mars, mbo_on;
        const char* start;
    } cases[] = {
        {0, 1, "ORBE:MBO/"}, {1, 1, "TARN:HUB/"}, {0, 0, "ORBE:KSR/"}, {1, 0, "TARN:KSR/"}};
    // console_reset between cases lets screen_setup draw again from a blank screen with the new
    // settings.
    for (auto [mars, mbo_on, start] : cases) {
        console_reset();
        settings.mars = mars;
        core.mbo_on = mbo_on;
        redraw.status_dirty = 1;
        screen_setup();
        status_update();
        EXPECT_EQ(row(1, 1, 9), start);
    }
}

TEST_F(layout, status_fields_follow_their_flags) {
    screen_setup();
    link_watch();
    const std::string before = scr.row_text(1);
    core.session_state = SS_OPN;
    strcpy(core.remote_call, "DL1ABC");
    lnk.link_mode = LM_ARQ;
    status_update(); // no flag set: nothing changes
    EXPECT_EQ(scr.row_text(1), before);

    redraw.status_dirty = 1;
    core.logged_in = 1;
    status_update();
    // 13 cells of words, then the 6-character call, then 4 of the 10 blanked cells (columns
    // 20-23).
    EXPECT_EQ(row(1, 1, 23), "ORBE:MBO/OPN:DL1ABC" + lines(4));
    // The colon at column 13 carries the blink because logged_in is set.
    EXPECT_EQ(scr.at(13, 1).attr, attr_of(settings.statfore, settings.statback, 1));
    EXPECT_EQ(row(1, 70, 11), "XXX/XXX/XXX"); // link fields wait for their own flag

    lnk.link_changed = 1;
    status_update();
    // Column 62 is the rule from screen_setup, and column 63 is the single line cell drawn before
    // "Amtor:".
    EXPECT_EQ(row(1, 62, 19), H + H + "Amtor:RCV/ARQ/SBY");
    // Bit 0x80 of the attribute is checked as the blink bit that wcolor sets.
    EXPECT_EQ(scr.at(70, 1).attr & 0x80, 0);

    // Sending with traffic blinks the link fields; IDL keeps the blink.
    lnk.sending = 1;
    lnk.link_status = LS_TFC;
    status_update();
    EXPECT_EQ(row(1, 70, 11), "SND/ARQ/TFC");
    EXPECT_NE(scr.at(70, 1).attr & 0x80, 0);
    EXPECT_NE(scr.at(80, 1).attr & 0x80, 0);
    // Column 73 is a slash that status_update never rewrites, so it does not blink.
    EXPECT_EQ(scr.at(73, 1).attr & 0x80, 0);
    // RQR is below TFC, so the blink keeps its previous value.
    lnk.link_status = LS_RQR;
    status_update();
    EXPECT_NE(scr.at(70, 1).attr & 0x80, 0);
    // IDL is past TFC, which clears the blink.
    lnk.link_status = LS_IDL;
    status_update();
    EXPECT_EQ(scr.at(70, 1).attr & 0x80, 0);

    core.monitoring = 1;
    status_update();
    EXPECT_EQ(row(1, 74, 3), "MON");
}

TEST_F(layout, a_long_remote_call_runs_past_column_23) {
    screen_setup();
    strcpy(core.remote_call, "ABCDEFGHIJKLM");
    link_watch();
    // Thirteen characters overrun the ten blanked cells, and column 27 still shows the rule.
    EXPECT_EQ(row(1, 14, 14), "ABCDEFGHIJKLM" + H);
}

TEST_F(layout, printer_field) {
    struct c {
        int16_t ok, prtlog;
        const char* word;
    } cases[] = {{0, 1, "NC"}, {1, 0, "ER"}, {1, 1, "MM"}, {1, 2, "CH"}, {1, 3, "XX"}};
    for (auto [ok, prtlog, word] : cases) {
        console_reset();
        redraw.printer_ok = ok;
        settings.prtlog = prtlog;
        screen_setup();
        status_update();
        EXPECT_EQ(row(21, 75, 6), std::string("PTR:") + word);
    }
}

TEST_F(layout, keyboard_titles_cover_each_other) {
    screen_setup();
    wputs(con.kbd_wdo, "typed");
    set_kbd_msgmgr();
    EXPECT_EQ(core.console_mode, CM_MSGMGR);
    EXPECT_EQ(row(21, 1, 15), "KBD:MsgMgr" + lines(5));
    // Blank row 22 shows that the keyboard window was cleared along with the title change.
    EXPECT_EQ(row(22, 1, 5), "     ");
    EXPECT_EQ(wcurrent(), con.kbd_wdo);
    set_kbd_channel();
    EXPECT_EQ(core.console_mode, CM_CHANNEL);
    EXPECT_EQ(row(21, 1, 15), "KBD:Channel" + lines(4));
}

TEST_F(layout, screen_save_and_restore_and_saves_do_not_nest) {
    screen_setup();
    link_watch();
    wputs(con.chan_wdo, "first");
    // Row 1 holds the status line and row 2 the channel text, so both the frame and a window are
    // checked.
    const std::string r1 = scr.row_text(1), r2 = scr.row_text(2);
    screen_save();
    EXPECT_EQ(scr.row_text(1), std::string(80, ' '));
    wputs(con.frame_wdo, "full screen");
    screen_restore();
    EXPECT_EQ(scr.row_text(1), r1);
    EXPECT_EQ(scr.row_text(2), r2);
    EXPECT_EQ(wcurrent(), con.kbd_wdo);

    screen_save();
    screen_save(); // the first save is lost: the blank screen is saved
    screen_restore();
    EXPECT_EQ(scr.row_text(1), std::string(80, ' '));
}

// Keys in the local session go to the controller as the remote's text.
std::vector<int16_t> local_keys;
// Only local_key is set, so the recording driver sees nothing but local-session keys.
const ctl_driver recording = {
    .name = "rec",
    .local_key = [](int16_t k) { local_keys.push_back(k); },
};

TEST_F(layout, kbd_dispatch_routes_local_session_keys_only) {
    ctl_install(&recording);
    local_keys.clear();
    kb.push(0x1E61); // 'a'
    kb.push(K_F5);   // link key
    kb.push(0x4800); // an arrow: no character
    core.console_mode = CM_LOCAL;
    for (int i = 0; i < 3; ++i) kbd_dispatch();
    core.console_mode = CM_CHANNEL;
    kb.push(0x1E61);
    kbd_dispatch();
    // The F5 key reaches the controller as 0x81 and the arrow not at all. The key read in channel
    // mode is used up without reaching it.
    EXPECT_EQ(local_keys, (std::vector<int16_t>{'a', 0x81}));
    // All four pushed keys were read, including the one in channel mode.
    EXPECT_TRUE(kb.keys.empty());
}

} // namespace
