// The message manager's commands: lines typed at the keyboard window, the
// answers they give and what they change in the store.
#include "core/settings.h"
#include "manager/mgr.h"
#include "manager/store_console_test.h"
#include "platform/files.h"
#include "store/find.h"
#include "tests/support/fault_sweep.h"

#include <cstring>
#include <vector>

namespace {

class mgr_cmd : public store_console {
  public:
    // Types `line` key by key and Enter; the keyboard window's text after.
    std::string type(const std::string& line) {
        // Each character goes through mgr_key as typed, and the final line feed acts as Enter,
        // which runs the line.
        wselect(con.kbd_wdo);
        wclear();
        for (char c : line) mgr_key(c);
        mgr_key('\n');
        std::string s;
        // Rows 22 to 25 are read back as the keyboard window's answer lines.
        for (int r = 22; r <= 25; ++r) s += scr.row_text(r) + "\n";
        return s;
    }
    static uint16_t flags_of(int32_t n) {
        // The search can land on a later record; checking the number makes a missing record read
        // as flags 0.
        mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
        return m && m->number == n ? m->flags : 0;
    }
};

// The rows run in order on one store, so each row sees the changes made by the rows before it.
TEST_F(mgr_cmd, commands_answer_and_change_the_store) {
    // 1 private, 2 and 3 bulletins, 4 private
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
    add(MS_AMTOR | MS_BULLETIN | MS_STATIC);
    add(MS_AMTOR | MS_BULLETIN | MS_STATIC);
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1AW");
    struct row {
        const char* line;
        const char* answer; // in the keyboard window ("" nothing)
        int32_t number;     // whose flags are then checked
        uint16_t cancelled; // MS_CANCELLED expected or 0
    } rows[] = {
        {"kb 1 3", "*** Bulletin Number 2 Cancelled", 1, 0},
        {"kb 1 3", "*** Bulletin Number 3 Cancelled", 3, MS_CANCELLED},
        {"KB 9", "*** Done", 2, MS_CANCELLED},
        {"K", "*** Invalid Command", 4, 0},
        {"K 1 2 3", "*** Invalid Command", 1, 0},
        {"K 4", "*** Message Number 4 To W1AW Cancelled", 4, MS_CANCELLED},
        {"CANCEL 4", "*** Message Number 4 To W1AW Cancelled", 4, MS_CANCELLED}, // again
        {"RESTORE 4", "*** Message Number 4 To W1AW Restored", 4, 0},
        {"RESTORE 77", "*** Message Not Found", 4, 0},
        {"XYZ", "*** Invalid Command", 1, 0},
        {"PX", "*** Invalid Command", 1, 0},
        {"NEXT", "*** Invalid Command", 1, 0},
        {"P 1", "*** Printer Not Open", 1, 0},
        {"PNX", "*** Printer Not Open", 1, 0},
        {"SX N1XYZ F", "*** Message Type Not Recognized", 1, 0},
        {"S N1XYZ TO W1AW F", "*** \"AT\" or \"@\" Missing", 1, 0},
        {"SB N1XYZ AT W1AW F G", "*** Too Many Parameters", 1, 0},
        {"S N1XYZ NOSUCHFILE", "*** Message Not Found", 1, 0},
    };
    // The first "kb 1 3" skips private 1 and cancels bulletins 2 and 3; the repeat reports 3 again
    // because cancelled records still match the search. "KB 9" finds no 9 and only says Done. "K"
    // and "K 1 2 3" fit no row's field count. "P 1" meets a printer that this fixture never opens.
    // "SB ... F G" has six fields, one more than S accepts.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        // On failure, an empty Enter is typed to show the window contents in the message.
        EXPECT_NE(type(r.line).find(r.answer), std::string::npos) << type("");
        EXPECT_EQ(flags_of(r.number) & MS_CANCELLED, r.cancelled);
    }
    // RESTORE alone does nothing and says nothing; NEXT moves the numbering.
    EXPECT_EQ(type("RESTORE").find("***"), std::string::npos);
    type("NEXT 500");
    // NEXT 500 makes 500 the next number handed out.
    EXPECT_EQ(get_message_number(), 500);
}

TEST_F(mgr_cmd, a_line_keeps_sixty_characters_and_esc_empties_it) {
    // The line buffer holds 60 characters plus room for the blank added at Enter and the
    // terminator, so 70 keys leave 60.
    for (int i = 0; i < 70; ++i) mgr_key('k');
    EXPECT_EQ(mgr.mgr_len, 60);
    // 0x08 deletes one character, and 0x1B (Esc) empties the line.
    mgr_key(0x08);
    EXPECT_EQ(mgr.mgr_len, 59);
    mgr_key(0x1B);
    EXPECT_EQ(mgr.mgr_len, 0);
}

TEST_F(mgr_cmd, s_files_a_message_from_a_file) {
    std::strcpy(words.short_call, "N0CALL");
    std::strcpy(settings.mid, "N0CALL");
    settings.ownheader = 0;
    // The two blank lines are skipped; the first non-blank line becomes the subject after its
    // trailing blanks are cut, and its leading blank stays.
    write_file("NOTE.TXT", "\r\n   \r\n Hello world  \r\nline one\r\n");
    // The stale editor file must vanish even though NOTE.TXT was the source, because filing always
    // removes SYSOP.VRM.
    write_file("SYSOP.VRM", "left over");
    EXPECT_NE(type("SB ALL @ WW NOTE.TXT").find("*** Message Number 1 to ALL Filed"),
              std::string::npos);
    // With ownheader 0 no R: line is written, and the rest of the file is copied unchanged after
    // the subject.
    EXPECT_EQ(read_file("MESSAGES/1"), " Hello world\r\nline one\r\n");
    EXPECT_FALSE(std::filesystem::exists("SYSOP.VRM"));
    mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags & (MS_BULLETIN | MS_SYSOP | MS_PENDING | MS_CANCELLED),
              MS_BULLETIN | MS_SYSOP | MS_PENDING);
    EXPECT_STREQ(m->at, "WW");
    // The BID is the number, an underscore and settings.mid: 1 and N0CALL give "1_N0CALL".
    EXPECT_STREQ(m->bid, "1_N0CALL");
    EXPECT_EQ(m->size, read_file("MESSAGES/1").size());
    // A stored message is re-filed by its number.
    EXPECT_NE(type("S N1XYZ 1").find("*** Message Number 2 to N1XYZ Filed"), std::string::npos);
    EXPECT_EQ(read_file("MESSAGES/2"), read_file("MESSAGES/1"));
}

} // namespace

namespace {

// Console entry in the fault sweep (tests/support/fault_sweep.h): whichever
// call fails, "Filed" is shown only for a message listed whole, and a
// message not filed keeps the operator's text and is reported.
TEST_F(mgr_cmd, s_on_a_failing_disk_keeps_the_operators_text) {
    std::strcpy(words.short_call, "N0CALL");
    settings.ownheader = 0;
    const std::string text = "Subject\r\nthe operator's words\r\n";
    int32_t next = 0;
    sweep_row row;
    row.name = "S (console entry)";
    // Each sweep run rebuilds the store with one earlier message, so `next` is the number S will
    // try to take.
    row.build = [&] {
        store_reset();
        empty_folders();
        std::filesystem::remove("ERRLOG");
        open_mcf();
        station_expect e;
        mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING);
        e.texts[m.number] = "Earlier\r\n";
        write_file("MESSAGES/" + std::to_string(m.number), e.texts[m.number]);
        m.size = static_cast<uint32_t>(e.texts[m.number].size());
        update_mscb(&m);
        e.kept.insert(m.number);
        e.last = last_message_number();
        next = e.last + 1;
        write_file("SYSOP.VRM", text);
        return e;
    };
    // Naming SYSOP.VRM as a third field uses it as a plain source file, so no editor runs.
    row.op = [&] { type("S N1XYZ SYSOP.VRM"); };
    row.check = [&](const fake_files& disk, bool restarted, const station_found& f) {
        std::string shown;
        for (int r = 22; r <= 25; ++r) shown += scr.row_text(r) + "\n";
        const auto m = f.listed.find(next);
        // A cancelled record does not count as filed.
        const bool listed = m != f.listed.end() && !(m->second.flags & MS_CANCELLED);
        if (shown.find("Filed") != std::string::npos) {
            EXPECT_TRUE(listed) << "\"Filed\" for a message not on disk: " << shown;
        }
        if (listed) {
            EXPECT_EQ(read_file("MESSAGES/" + std::to_string(next)), text);
        }
        // On a clean run the message must be filed and the scratch file removed.
        if (!disk.failed) {
            EXPECT_FALSE(restarted);
            EXPECT_TRUE(listed);
            EXPECT_FALSE(std::filesystem::exists("SYSOP.VRM"));
            return;
        }
        // A failed filing must leave the operator's text in place and be restarted and logged.
        if (!listed) {
            EXPECT_EQ(read_file("SYSOP.VRM"), text) << "the operator's text lost";
            EXPECT_TRUE(restarted_and_logged(disk, restarted, f)) << "failure not reported";
        }
    };
    EXPECT_GT(sweep(row), 0);
}

// The console's K, KB, RESTORE and NEXT in the fault sweep: "Cancelled" and
// "Restored" are shown only for records changed on disk, and a change not
// made was reported.
TEST_F(mgr_cmd, every_failing_step_of_a_console_change_is_reported_or_done) {
    // Record 4 starts out cancelled so that RESTORE has something to undo; NEXT changes no record.
    struct op {
        const char* line;
        const char* shown; // the answer of a change made
        std::vector<int32_t> changed;
        uint16_t cancelled; // MS_CANCELLED on the changed records afterwards
    } const ops[] = {{"K 1", "Cancelled", {1}, MS_CANCELLED},
                     {"KB 2 3", "Cancelled", {2, 3}, MS_CANCELLED},
                     {"RESTORE 4", "Restored", {4}, 0},
                     {"NEXT 500", "", {}, 0}};
    for (const op& o : ops) {
        sweep_row row;
        row.name = o.line;
        // Every record gets its text file and a matching size before the sweep injects a failure.
        row.build = [this] {
            store_reset();
            empty_folders();
            std::filesystem::remove("ERRLOG");
            open_mcf();
            station_expect e;
            for (uint16_t flags :
                 {MS_AMTOR | MS_PRIVATE | MS_PENDING, MS_AMTOR | MS_BULLETIN | MS_STATIC,
                  MS_AMTOR | MS_BULLETIN | MS_STATIC,
                  MS_AMTOR | MS_PRIVATE | MS_PENDING | MS_CANCELLED}) {
                mscb m = add(static_cast<uint16_t>(flags));
                e.texts[m.number] = "Text " + std::to_string(m.number) + "\r\n";
                write_file("MESSAGES/" + std::to_string(m.number), e.texts[m.number]);
                m.size = static_cast<uint32_t>(e.texts[m.number].size());
                update_mscb(&m);
                e.kept.insert(m.number);
            }
            e.last = last_message_number();
            return e;
        };
        row.op = [this, &o] { type(o.line); };
        row.check = [&o](const fake_files& disk, bool restarted, const station_found& f) {
            std::string shown;
            for (int r = 22; r <= 25; ++r) shown += scr.row_text(r) + "\n";
            bool done = true;
            for (int32_t n : o.changed) {
                const bool now = (f.listed.at(n).flags & MS_CANCELLED) == o.cancelled;
                done = done && now;
                // A record is checked only when the answer word and "Number n " both appear; the
                // trailing blank keeps "Number 1 " from matching "Number 10".
                if (o.shown[0] && shown.find(o.shown) != std::string::npos &&
                    shown.find("Number " + std::to_string(n) + " ") != std::string::npos) {
                    EXPECT_TRUE(now) << "shown as changed, not on disk: " << n << shown;
                }
            }
            // NEXT 500 counts as done when the last number is at least 499, so the next one handed
            // out is 500.
            if (!o.changed.size()) done = last_message_number() >= 499;
            if (!disk.failed) {
                EXPECT_FALSE(restarted);
                EXPECT_TRUE(done);
                return;
            }
            // A change not made must have been restarted and logged.
            if (!done) {
                EXPECT_TRUE(restarted_and_logged(disk, restarted, f)) << "not reported";
            }
        };
        EXPECT_GT(sweep(row), 0);
    }
}

} // namespace
