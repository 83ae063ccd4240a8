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

} // namespace
