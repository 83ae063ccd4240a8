// The help, information and mode commands: their replies as a table of
// lines, the answers when a file is missing, the privileged tables, LR over
// the register, EXPERT stored in it, and the operator alarm.
#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/transfer_state.h"
#include "session/help_cmds.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"
#include "session/users.h"
#include "tests/support/mail.h"

#include <filesystem>
#include <string>

namespace {

struct help_cmds : mail_test {
    // A fresh station without any operator file.
    void restart(bool mars = false) {
        // Removes HELP, INFO and FORWARD.VRD so that the missing-file answers can be tested.
        mail_test::restart(mars);
        for (const char* f : {"HELP", "INFO", "FORWARD.VRD"}) std::filesystem::remove(f);
    }
    // Every operator file this Part sends, with a line of its own.
    void write_files() const {
        // Lines are written with CR LF, and the expected replies show each line ending in a single
        // line feed.
        dir.write("HELP", "Help text\r\n");
        dir.write("INFO", "Info text\r\n");
        dir.write("ERRLOG", "Fault one\r\n");
        dir.write("INTRCPT.VRD", "N0ALL N1NEW\r\n");
        dir.write("FORWARD.VRD", "K1BBS: K1BBS\r\n");
    }
};

struct reply_case {
    const char* line;
    bool files;      // the operator files are there
    bool privileged; // the caller has UF_PRIV
    const char* reply;
};

const reply_case reply_cases[] = {
    {"EXPERT+?", true, false,
     "EXPERT Mode is Off\nTo change the EXPERT mode use the commands 'EXPERT ON' or "
     "'EXPERT OFF' GA+?"},
    {"EXPERT MAYBE+?", true, false, "Must be ON or OFF - GA+?"},
    {"EXPERT ON NOW+?", true, false, "\n?? GA+?"}, // three fields: no EXPERT command
    {"ASCII+?", true, false, "ASCII command no longer used - GA+?"},
    {"ASCII ON+?", true, false, "ASCII command no longer used - GA+?"},
    {"ASCII ON X+?", true, false, "\n?? GA+?"},
    {"H+?", true, false, "\nHelp text\nGA+?"},
    {"HELP ME PLEASE+?", true, false, "\nHelp text\nGA+?"},
    {"H+?", false, false, "\nHelp File Missing GA+?"},
    {"I+?", true, false, "\nInfo text\nGA+?"},
    {"I", true, false, "Info text\nGA+?"}, // no turn line feed without "+?"
    {"I+?", false, false, "\nInformation File Missing GA+?"},
    {"I X+?", true, false, "\n?? GA+?"},
    {"ERRLOG+?", true, false, "\nFault one\nGA+?"},
    {"ERRLOG+?", false, false, "\nNot Found GA+?"},
    {"ERRCLR+?", false, false, "\nDone GA+?"},
    {"RI+?", true, false, "\n?? GA+?"}, // not privileged: nobody's command
    {"RF+?", true, false, "\n?? GA+?"},
    {"RI+?", true, true, "\n\nIntercept File:\nN0ALL N1NEW\nGA+?"},
    {"RF+?", true, true, "\n\nAmtor Forwarding File:\nK1BBS: K1BBS\nGA+?"},
    {"RI+?", false, true, "\nNot Found GA+?"},
    {"RF+?", false, true, "\nNot Found GA+?"},
    {"RF X+?", true, true, "\n?? GA+?"},
    {"V+?", true, false, "\nORBE 2.09 hfmbx-pk232 for Linux \nGA+?"},
    {"V 1+?", true, false, "\n?? GA+?"},
    {"T X+?", true, false, "\n?? GA+?"},
};

TEST_F(help_cmds, replies_at_command_level) {
    for (const reply_case& c : reply_cases) {
        SCOPED_TRACE(std::string(c.line) + (c.files ? "" : " without files") +
                     (c.privileged ? " privileged" : ""));
        // Each case restarts the station, so no files, flags or login carry over from the last
        // case.
        restart();
        if (c.files) write_files();
        log_in("W1XYZ");
        mbo.privileged = c.privileged;
        EXPECT_EQ(say(c.line), c.reply);
        // After every reply the send file must be closed again and the session still at command
        // level.
        EXPECT_FALSE(xfr.send_fp);
        EXPECT_EQ(core.session_state, SS_OPN);
    }
}

TEST_F(help_cmds, help_before_login_ends_with_the_login_request) {
    // The fixture starts before login, so replies end in "+?" alone and not with the over word.
    EXPECT_EQ(say("H+?"), "\nHelp File Missing+?");
    write_files();
    EXPECT_EQ(say("HELP+?"), "\nHelp text\n...Please Login+?");
    EXPECT_EQ(say("PLEASE HELP W1XYZ+?"), "\n?? +?"); // no login from a line asking for help
    EXPECT_EQ(core.logged_in, 0);
}

TEST_F(help_cmds, the_version_names_the_personality_and_the_build) {
    restart(true);
    log_in("W1XYZ");
    // The message-center personality names TARN and ends with "K +?" as its over word.
    EXPECT_EQ(say("V+?"), "\nTARN 2.09 hfmbx-pk232 for Linux \nK +?");
    const build_info* was = build;
    // Swapping in another build shows that both the version and the program name come from the
    // build. The original build is put back after.
    build = &build_word;
    EXPECT_EQ(say("V+?"), "\nTARN 2.08 hfmbx-word for Linux \nK +?");
    build = was;
    // The refusal is a fixed text, so it reads GA in both personalities.
    EXPECT_EQ(say("EXPERT BAD+?"), "Must be ON or OFF - GA+?"); // GA in both personalities
}

TEST_F(help_cmds, errclr_deletes_the_error_log) {
    write_files();
    log_in("W1XYZ");
    EXPECT_EQ(say("ERRCLR+?"), "\nDone GA+?");
    EXPECT_FALSE(dir.exists("ERRLOG"));
    EXPECT_EQ(say("ERRLOG+?"), "\nNot Found GA+?");
}

TEST_F(help_cmds, expert_is_kept_in_the_register) {
    log_in("W1XYZ");
    EXPECT_EQ(say("EXPERT ON+?"), "EXPERT Mode is On GA+?");
    EXPECT_TRUE(mbo.user_flags & UF_EXPERT);
    EXPECT_EQ(say("EXPERT+?").substr(0, 18), "EXPERT Mode is On\n");
    char call[8] = "W1XYZ";
    // find_user reloads the record, so the check reads what the register stored, not the session's
    // copy.
    ASSERT_TRUE(find_user(call, nullptr));
    EXPECT_TRUE(users.user_rec.flags & UF_EXPERT);
    EXPECT_EQ(say("EXPERT OFF+?"), "EXPERT Mode is Off GA+?");
    EXPECT_FALSE(mbo.user_flags & UF_EXPERT);
    ASSERT_TRUE(find_user(call, nullptr));
    EXPECT_FALSE(users.user_rec.flags & UF_EXPERT);
}

TEST_F(help_cmds, lr_lists_the_users_heard_today_nine_to_a_line) {
    log_in("W1XYZ");
    EXPECT_EQ(say("LR+?"), "\n\nUsers in the last 24 hours:\nW1XYZ   \nGA+?");
    const char* calls[] = {"K1AAA", "K1BBB", "K1CCC", "K1DDD", "K1EEE",
                           "K1FFF", "K1GGG", "K1HHH", "K1III"};
    for (const char* c : calls) add_user(c);
    add_user("K2OLD");
    char old[8] = "K2OLD";
    ASSERT_TRUE(find_user(old, nullptr));
    // A last login exactly 86400 seconds ago falls outside the 24 hours, so K2OLD is left out.
    users.user_rec.last_login = core.now - 86400; // exactly a day ago: not heard
    user_write();
    // Nine calls, each padded to eight columns, fill one line, and the tenth, W1XYZ, starts the
    // next.
    EXPECT_EQ(say("LR ANY THING+?"), "\n\nUsers in the last 24 hours:\n"
                                     "K1AAA   K1BBB   K1CCC   K1DDD   K1EEE   K1FFF   K1GGG   "
                                     "K1HHH   K1III   \nW1XYZ   \nGA+?");
}

TEST_F(help_cmds, lr_with_nobody_heard_today) {
    log_in("W1XYZ");
    // One second past a day, even the caller's own login no longer counts, so the answer is "Not
    // Found " with no send file.
    core.now += 86401;
    EXPECT_EQ(say("LR+?"), "\nNot Found GA+?");
    EXPECT_FALSE(xfr.send_fp);
}

TEST_F(help_cmds, the_alarm_sounds_only_in_the_alarm_hours) {
    log_in("W1XYZ");
    tmr.alarm_on = 0;
    const int64_t before = clk.mono;
    EXPECT_EQ(say("T+?"), "\nOperator Not Available\nGA+?");
    // The test clock moves only when a tone plays.
    EXPECT_EQ(clk.mono, before); // no tone
    tmr.alarm_on = 1;
    EXPECT_EQ(say("T+?"), "\nOperator Alarm Sounded\nGA+?");
    EXPECT_GE(clk.mono - before, 4000); // four tones of a second
    EXPECT_EQ(tmr.prompt_time, core.now);
    mbo_line("LOGOUT+?");
    // T is one of the open commands, so it still answers after LOGOUT.
    EXPECT_EQ(say("T+?"), "\nOperator Alarm Sounded\nGA+?"); // before login too
}

} // namespace
