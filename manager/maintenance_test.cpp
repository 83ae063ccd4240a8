// The daily run: the log renewal, UPDATE.BAT, the restart and the station
// going on when the restart fails; R marking a message read.
#include "core/settings.h"
#include "core/timers.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "manager/maintenance.h"
#include "manager/mgr.h"
#include "manager/store_console_test.h"
#include "platform/spawn.h"
#include "store/find.h"
#include "tests/support/fault_sweep.h"

#include <cstring>

namespace {

class maintenance : public store_console {
  public:
    fake_spawn sp;
    void SetUp() override {
        store_console::SetUp();
        spawn_install(&sp);
        std::strcpy(settings.alog, "LOG");
        settings.eventlog = 1;
        core.program_path = "/opt/hfmbx/hfmbx-pk232";
    }
    void TearDown() override {
        spawn_install(nullptr);
        log_close();
        eventlog_close();
        store_console::TearDown();
    }
    std::string kbd_text() {
        std::string s;
        for (int r = 22; r <= 25; ++r) s += scr.row_text(r) + "\n";
        return s;
    }
};

TEST_F(maintenance, update_scrubs_renews_runs_update_bat_and_restarts) {
    add(MS_AMTOR | MS_PRIVATE | MS_STATIC);
    add(MS_AMTOR | MS_PRIVATE | MS_CANCELLED);
    write_file("MESSAGES/2", "Subject\r\n");
    write_file("LOG", "yesterday\r\n");
    write_file("update.bat", "echo hi\n"); // found whatever its case
    log_open();
    tmr.update_due = 1;
    update_restart();
    EXPECT_EQ(tmr.update_due, 0);
    EXPECT_EQ(proc.reexecs, std::vector<std::string>{"/opt/hfmbx/hfmbx-pk232"});
    ASSERT_EQ(sp.runs.size(), 1u);
    EXPECT_EQ(sp.runs[0][0], "/bin/sh");
    EXPECT_EQ(read_file("log.old"), "yesterday\r\n");
    EXPECT_EQ(read_file("LOG"), "\r\n");
    EXPECT_TRUE(std::filesystem::exists("ARCHIVE/2"));
    // The fake restart returns: the station goes on with its files open.
    EXPECT_NE(kbd_text().find("*** Restart Failed - ORBE Resumed"), std::string::npos);
    EXPECT_NE(store.mcf, nullptr);
    EXPECT_NE(logs.log_fp, nullptr);
    EXPECT_EQ(get_message_number(), 3);
}

TEST_F(maintenance, new_log_renews_the_event_log_on_the_first_of_a_month_only) {
    struct row {
        int64_t now;
        const char* alog;
        bool renewed;
    } rows[] = {
        {667785600, "LOG", true},  // 1991-03-01 00:00 GMT
        {669052800, "LOG", false}, // 1991-03-15
        {667785600, "NONE", true}, // no traffic log: the event log still renewed
    };
    for (const auto& r : rows) {
        core.now = r.now;
        std::strcpy(settings.alog, r.alog);
        std::filesystem::remove("EVENTLOG.OLD");
        write_file("EVENTLOG.VRD", "month\r\n");
        write_file("LOG", "day\r\n");
        log_open();
        eventlog_open();
        new_log();
        EXPECT_EQ(std::filesystem::exists("EVENTLOG.OLD"), r.renewed) << r.now << r.alog;
        EXPECT_EQ(read_file("LOG"), std::string(r.alog) == "NONE" ? "day\r\n" : "\r\n");
        log_close();
        eventlog_close();
    }
}

TEST_F(maintenance, a_log_that_cannot_be_moved_aside_is_kept_and_appended) {
    write_file("LOG", "today\r\n");
    log_open();
    std::filesystem::create_directory("log.old"); // the rename cannot replace a folder
    write_file("log.old/x", "");
    new_log();
    EXPECT_EQ(read_file("LOG"), "today\r\n");
    EXPECT_NE(logs.log_fp, nullptr);
}

// The daily run in the fault sweep (tests/support/fault_sweep.h): the scrub,
// the traffic log's renewal and, on the first of a month, the event log's.
// Whichever call fails, no message is lost (a scrub that fails is
// reported), and neither log loses what it held: it is in the log or in its
// .old file.
TEST_F(maintenance, every_failing_step_of_the_daily_run_keeps_messages_and_logs) {
    core.now = 667785600; // 1991-03-01 00:00 GMT: both logs are renewed
    sweep_row row;
    row.name = "UPDATE";
    size_t reexecs = 0;
    row.build = [&] {
        log_close();
        eventlog_close();
        store_reset();
        empty_folders();
        for (const char* f : {"ERRLOG", "log.old", "EVENTLOG.OLD"}) std::filesystem::remove(f);
        open_mcf();
        station_expect e;
        for (uint16_t flags :
             {MS_AMTOR | MS_PRIVATE | MS_STATIC, MS_AMTOR | MS_PRIVATE | MS_CANCELLED,
              MS_AMTOR | MS_BULLETIN | MS_STATIC}) {
            mscb m = add(static_cast<uint16_t>(flags));
            e.texts[m.number] = "Subject " + std::to_string(m.number) + "\r\n";
            write_file("MESSAGES/" + std::to_string(m.number), e.texts[m.number]);
            m.size = static_cast<uint32_t>(e.texts[m.number].size());
            update_mscb(&m);
            if (!(flags & MS_CANCELLED)) e.kept.insert(m.number);
        }
        e.last = last_message_number();
        write_file("LOG", "yesterday\r\n");
        write_file("EVENTLOG.VRD", "month\r\n");
        log_open();
        eventlog_open();
        reexecs = proc.reexecs.size();
        return e;
    };
    row.op = [] { update_restart(); };
    row.check = [&](const fake_files& disk, bool restarted, const station_found& f) {
        log_close();
        eventlog_close();
        const std::string logs_now = read_file("LOG") + read_file("log.old");
        EXPECT_NE(logs_now.find("yesterday"), std::string::npos) << "the traffic log lost";
        const std::string events = read_file("EVENTLOG.VRD") + read_file("EVENTLOG.OLD");
        EXPECT_NE(events.find("month"), std::string::npos) << "the event log lost";
        if (restarted) {
            EXPECT_TRUE(restarted_and_logged(disk, restarted, f));
        }
        if (!disk.failed) {
            EXPECT_FALSE(restarted);
            EXPECT_FALSE(f.errlog) << read_file("ERRLOG");
            EXPECT_EQ(read_file("log.old"), "yesterday\r\n");
            EXPECT_EQ(read_file("EVENTLOG.OLD"), "month\r\n");
            EXPECT_EQ(proc.reexecs.size(), reexecs + 1);
            EXPECT_EQ(f.listed.size(), 2u);
        }
    };
    EXPECT_GT(sweep(row), 0);
}

} // namespace
