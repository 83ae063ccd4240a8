/*
 * Tests for the message manager's record form, run on the store_console fixture. Keys are queued
 * on a fake keyboard that records the screen at each key wait, edit_mscb runs, and the record is
 * then read back from a freshly opened directory. The tests check that flag commands replace one
 * group of bits, that text fields are cut to width, that the filed and forward times stay as they
 * were, and that a missing message opens no form. They also check where each fact appears on the
 * pop-up, and the next message number in the status area.
 */
#include "manager/edit_form.h"

#include "manager/store_console_test.h"
#include "platform/timefmt.h"
#include "store/find.h"
#include "store/next_number.h"

#include <cstring>

namespace {

class edit_form : public store_console {
  public:
    // Resets the store and reopens the directory, so the record comes from the file rather than
    // from memory; the number must exist, because the result is dereferenced.
    mscb on_disk(int32_t n) {
        store_reset();
        open_mcf();
        return *find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
    }
};

TEST_F(edit_form, commands_change_the_record_and_an_empty_line_saves_it) {
    // MS_KMARK lies in none of the form's groups, so every row also checks that it survives.
    constexpr uint16_t base = MS_AMTOR | MS_PRIVATE | MS_PENDING | MS_KMARK;
    struct row {
        const char* typed; // command lines, then the empty line
        uint16_t flags;    // expected
        const char* field; // the text field to look at, its expected value
        const char* value;
    } rows[] = {
        {"bulletin\r\r", MS_AMTOR | MS_BULLETIN | MS_PENDING | MS_KMARK, nullptr, nullptr},
        {"packet\rhelp\rstatic\r\r", MS_PACKET | MS_HELP | MS_STATIC | MS_KMARK, nullptr, nullptr},
        {"cancelled\r\r", MS_AMTOR | MS_PRIVATE | MS_CANCELLED | MS_KMARK, nullptr, nullptr},
        {"cancelled\rstatic\r\r", MS_AMTOR | MS_PRIVATE | MS_STATIC | MS_KMARK, nullptr, nullptr},
        {"nts\rsysop\rforwarded\r\r", MS_SYSOP | MS_TRAFFIC | MS_FORWARDED | MS_KMARK, nullptr,
         nullptr},
        {"rejected\rats\r\r", base, nullptr, nullptr}, // no such commands
        {"to n1xyzabc\r\r", base, "to", "N1XYZA"},
        {"at na=ct-x\r\r", base, "at", "NA=CT-X"},
        {"at\r\r", base, "at", ""},
        {"from k9aaa\r\r", base, "from", "K9AAA"},
        {"bbs w1aw\r\r", base, "orig_bbs", "W1AW"},
        {"orig n2abc\r\r", base, "orig_bbs", "N2ABC"},
        {"bid 123-abc\r\r", base, "bid", "123-ABC"},
        {"mid 1234567890abcdefgh\r\r", base, "bid", "1234567890ABCDE"},
        {"\x1b", base, "at", "OLD.AT"}, // Esc closes and saves as it stands
    };
    for (const auto& r : rows) {
        mscb m = add(base, "N1XYZ", "OLD.AT");
        int64_t filed = m.filed;
        // These keys must be dropped by edit_mscb's drain loop; the check below on kb.ahead proves
        // it.
        kb.ahead = {'x', K_ENTER}; // typed before the form opened: dropped
        kb.type(r.typed);
        edit_mscb(m.number);
        EXPECT_TRUE(kb.keys.empty()) << r.typed;
        EXPECT_TRUE(kb.ahead.empty()) << r.typed;
        mscb d = on_disk(m.number);
        EXPECT_EQ(d.flags, r.flags) << r.typed;
        EXPECT_EQ(d.filed, filed) << r.typed;
        // The form never writes times, so a record added with no forward time still has 0.
        EXPECT_EQ(d.fwd_time, 0) << r.typed;
        if (r.field) {
            std::string v = std::strcmp(r.field, "to") == 0     ? d.to
                            : std::strcmp(r.field, "at") == 0   ? d.at
                            : std::strcmp(r.field, "from") == 0 ? d.from
                            : std::strcmp(r.field, "bid") == 0  ? d.bid
                                                                : d.orig_bbs;
            EXPECT_EQ(v, r.value) << r.typed;
        }
    }
    EXPECT_EQ(wcurrent(), con.kbd_wdo); // the pop-up is closed
}

TEST_F(edit_form, the_traffic_word_follows_the_personality) {
    // Changes the personality's word before the form opens; the command match, the type line and
    // the help line all read it at run time.
    std::strcpy(words.traffic_word, "ATS");
    mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    kb.type("ats\r\r");
    edit_mscb(m.number);
    EXPECT_EQ(on_disk(m.number).flags, MS_AMTOR | MS_TRAFFIC | MS_PENDING);
    ASSERT_FALSE(kb.screens.empty());
    EXPECT_NE(kb.screens[0].find("  ATS HELP CANCELLED PENDING FORWARDED STATIC"),
              std::string::npos);
    EXPECT_NE(kb.screens.back().find("Type: ATS "), std::string::npos); // at the last line read
}

TEST_F(edit_form, the_form_shows_the_record) {
    mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N1XYZ", "N2ABC.#NENG", "N0CALL", "1_N0CALL");
    m.orig_number = 4711;
    m.orig_time = 668682000; // 1991-03-11 09:00:00
    m.fwd_time = m.filed + 60;
    m.size = 345;
    std::strcpy(m.orig_bbs, "K9AAA");
    update_mscb(&m);
    kb.type("\r");
    edit_mscb(m.number);
    ASSERT_EQ(kb.screens.size(), 1u);
    const std::string& s = kb.screens[0];
    // The pop-up's text starts in column 15 (inside the border at 14).
    auto row = [&](int r) { return s.substr(static_cast<size_t>(r - 1) * 81 + 14, 51); };
    EXPECT_EQ(row(3).substr(0, 22), "    Msg Number: 1/1   ");
    EXPECT_EQ(row(4).substr(0, 20), "Org Msg Number: 4711");
    EXPECT_EQ(row(5).substr(0, 30), "          Size: 345 Characters");
    // The padding is 51 - 16 - 24 = 11 spaces: a 16-character label, a 24-character date, then
    // blanks up to the border.
    EXPECT_EQ(row(6), (" Time of Orgin: " + date_text24(668682000)).append(51 - 16 - 24, ' '));
    EXPECT_EQ(row(7).substr(0, 40), "       Arrived: " + date_text24(m.filed));
    EXPECT_EQ(row(8).substr(0, 40), "     Forwarded: " + date_text24(m.fwd_time));
    EXPECT_EQ(row(9).substr(0, 22), "       Channel: AMTOR ");
    EXPECT_EQ(row(10).substr(0, 24), "          Type: PRIVATE ");
    EXPECT_EQ(row(11).substr(0, 23), "        Status: PENDING");
    EXPECT_EQ(row(12).substr(0, 21), "            To: N1XYZ");
    EXPECT_EQ(row(13).substr(0, 27), "            At: N2ABC.#NENG");
    EXPECT_EQ(row(14).substr(0, 22), "          From: N0CALL");
    EXPECT_EQ(row(15).substr(0, 21), "      Orig BBS: K9AAA");
    EXPECT_EQ(row(16).substr(0, 24), "       Bid/Mid: 1_N0CALL");
    EXPECT_EQ(row(18).substr(0, 22), "  Enter Edit Command: ");
    EXPECT_EQ(row(20).substr(0, 42), "  Use: AMTOR PACKET SYSOP PRIVATE BULLETIN");
    EXPECT_EQ(row(21).substr(0, 45), "  NTS HELP CANCELLED PENDING FORWARDED STATIC");
    EXPECT_EQ(row(22).substr(0, 39), "  BID...  TO...  AT...  FROM...  BBS...");
}

TEST_F(edit_form, missing_facts_and_a_missing_message) {
    mscb m = add(MS_AMTOR | MS_BULLETIN | MS_REJECTED | MS_CANCELLED, "ALL");
    kb.type("\r");
    edit_mscb(m.number);
    const std::string& s = kb.screens.at(0);
    EXPECT_NE(s.find("Org Msg Number: Not Available"), std::string::npos);
    EXPECT_NE(s.find(" Time of Orgin: Not Available"), std::string::npos);
    EXPECT_NE(s.find("     Forwarded: No Forwarding Time"), std::string::npos);
    // The label is followed only by spaces, because the empty word is written and wclreol blanks
    // the rest of the row.
    EXPECT_NE(s.find("        Status:   "), std::string::npos); // two bits: no word

    kb.screens.clear();
    wselect(con.kbd_wdo);
    // No record follows, so the message goes to the selected keyboard window and no key is read.
    edit_mscb(m.number + 1);
    EXPECT_TRUE(kb.screens.empty()); // no form, no key read
    EXPECT_EQ(scr.row_text(22).substr(0, 32), "*** Message Number 2 Not Found  ");
}

// Below a million the number shows as six zero-padded digits, and wider numbers in full; once
// INT32_MAX is reached the text reads "none", padded to clear the wider number.
TEST_F(edit_form, next_number_in_the_status_area) {
    status_update();
    EXPECT_EQ(scr.row_text(21).substr(29, 20), "Next Message: 000001");
    get_message_number();
    status_update();
    EXPECT_EQ(scr.row_text(21).substr(29, 20), "Next Message: 000002");
    set_next_number(1000000);
    status_update();
    EXPECT_EQ(scr.row_text(21).substr(29, 21), "Next Message: 1000000");
    show_next_number(INT32_MAX - 1);
    status_update();
    EXPECT_EQ(scr.row_text(21).substr(29, 24), "Next Message: 2147483647");
    show_next_number(INT32_MAX); // the range is used up: no next number
    status_update();
    EXPECT_EQ(scr.row_text(21).substr(29, 24), "Next Message: none      ");
    EXPECT_EQ(wcurrent(), con.kbd_wdo);
}

} // namespace
