// The traffic log, the printer and the event log.
#include "core/refresh.h"
#include "logs/eventlog.h"
#include "logs/log.h"
#include "logs/out_file.h"
#include "logs/printer.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct logs_case : station_test {
    scratch_dir dir;
    void SetUp() override {
        station_test::SetUp();
        std::strcpy(settings.alog, "LOG");
        lnk.link_mode = LM_ARQ;
    }
    static void put(const std::string& s) {
        for (char c : s) log_putc(static_cast<unsigned char>(c));
    }
};

} // namespace

TEST_F(logs_case, log_keeps_printable_text_and_ends_lines_with_cr_lf) {
    // DEL is a control character too, for the log and for the printer.
    settings.prtlog = 2;
    std::strcpy(settings.printer, "PRN.TXT");
    printer_open();
    log_open();
    put("RYRY\r\n\x03QRV?\x7F GA+?de K9ABC\x7F\n");
    log_close();
    printer_reset();
    EXPECT_EQ(dir.read("LOG"), "RYRY\r\nQRV? GA+?\r\nde K9ABC\r\n");
    EXPECT_EQ(dir.read("PRN.TXT"), "RYRY\r\nQRV? GA+?de K9ABC\r\n");
}

TEST_F(logs_case, loglf_marks_every_line_end) {
    settings.loglf = 1;
    log_open();
    put("A\nB\n");
    log_close();
    EXPECT_EQ(dir.read("LOG"), "A=\r\nB=\r\n");
}

TEST_F(logs_case, fec_traffic_is_left_out_with_logfec_0) {
    settings.logfec = 0;
    settings.prtlog = 2;
    std::strcpy(settings.printer, "PRN.TXT");
    printer_open();
    log_open();
    lnk.link_mode = LM_FEC;
    put("CQ CQ\n");
    lnk.link_mode = LM_ARQ;
    put("ARQ\n");
    log_close();
    printer_reset();
    EXPECT_EQ(dir.read("LOG"), "ARQ\r\n");
    EXPECT_EQ(dir.read("PRN.TXT"), "ARQ\r\n");
}

TEST_F(logs_case, log_appends_and_none_writes_nothing) {
    dir.write("LOG", "old\r\n");
    log_open();
    put("new\n");
    log_close();
    EXPECT_EQ(dir.read("LOG"), "old\r\nnew\r\n");
    std::strcpy(settings.alog, "NONE");
    log_open();
    EXPECT_EQ(logs.log_fp, nullptr);
    put("x\n");
    EXPECT_FALSE(dir.exists("NONE"));
}

TEST_F(logs_case, printer_pages_every_maxlines_lines) {
    settings.maxlines = 3;
    std::strcpy(settings.printer, "OUT.PRN");
    dir.write("OUT.PRN", "emptied at start");
    printer_open();
    EXPECT_EQ(redraw.printer_ok, 1);
    printer_puts("1\n2\n3\n4\n\f5\n");
    printer_reset();
    EXPECT_EQ(dir.read("OUT.PRN"), "1\r\n2\r\n3\r\n\f4\r\n\f5\r\n");
}

TEST_F(logs_case, printer_names_map_to_devices_and_files) {
    EXPECT_EQ(printer_path("PRN"), "/dev/lp0");
    EXPECT_EQ(printer_path("LPT1"), "/dev/lp0");
    EXPECT_EQ(printer_path("LPT2"), "/dev/lp1");
    EXPECT_EQ(printer_path("LPT3"), "/dev/lp2");
    EXPECT_EQ(printer_path("PRINT.TXT"), "PRINT.TXT");
    std::strcpy(settings.printer, "NONE");
    printer_open();
    EXPECT_EQ(redraw.printer_ok, 0);
    printer_putc('x'); // nothing, no crash
}

TEST_F(logs_case, a_printer_that_does_not_open_is_fatal) {
    std::strcpy(settings.printer, "NODIR/PRN.TXT");
    try {
        printer_open();
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 1);
    }
}

// No setting empties or writes into the station's own files: a printer or
// log name is a plain name in the station directory that none of them has.
TEST_F(logs_case, printer_and_log_names_that_would_destroy_station_files_are_refused) {
    const std::string kept = "W1AW register";
    struct row {
        const char* printer; // null: no printer
        const char* alog;
        const char* file; // the station file that must stay as it is
    };
    for (const row& r : {
             row{"USERS.VRD", "LOG", "USERS.VRD"},
             row{"MESSAGES\\MSDIR.VRD", "LOG", "MESSAGES/MSDIR.VRD"},
             row{"ERRLOG.", "LOG", "ERRLOG"},
             row{"12-126.NTS", "LOG", "12-126.NTS"},
             row{"TRAFFIC.TXT", "TRAFFIC.TXT", "TRAFFIC.TXT"}, // the log itself
             row{nullptr, "USERS.VRD", "USERS.VRD"},
             row{nullptr, "MESSAGES\\MSDIR.VRD", "MESSAGES/MSDIR.VRD"},
             row{nullptr, "FORWARD.VRD", "FORWARD.VRD"},
         }) {
        SCOPED_TRACE(std::string(r.printer ? r.printer : "-") + " " + r.alog);
        dir.write(r.file, kept);
        std::strcpy(settings.printer, r.printer ? r.printer : "NONE");
        std::strcpy(settings.alog, r.alog);
        settings.prtlog = 2;
        int status = -1;
        try {
            printer_open();
        } catch (const process_exit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, r.printer ? 1 : -1);
        EXPECT_EQ(prn.printer_fp, nullptr);
        if (!r.printer) {
            log_open();
            EXPECT_EQ(logs.log_fp, nullptr);
            EXPECT_EQ(scr.bells, 1) << "the operator is told";
            put("channel text\n");
        }
        log_reset();
        printer_reset();
        scr.bells = 0;
        EXPECT_EQ(dir.read(r.file), kept);
    }
    // Where a name may point: a plain name of the station directory only.
    for (const char* bad : {"../USERS.VRD", "/etc/passwd", "SUB/LOG", "..", "HFMBX.LCK", ""})
        EXPECT_NE(out_file_fault(bad), "") << bad;
    for (const char* good : {"LOG", "PRINT.TXT", "NUL", "LOGBOOK.VRD"})
        EXPECT_EQ(out_file_fault(good, "LOG2"), "") << good;
    // A plain name of its own is a printer file (emptied at start) and a log.
    std::strcpy(settings.printer, "PRINT.TXT");
    std::strcpy(settings.alog, "LOG");
    dir.write("PRINT.TXT", "old page");
    printer_open();
    EXPECT_NE(prn.printer_fp, nullptr);
    log_open();
    EXPECT_NE(logs.log_fp, nullptr);
    printer_reset();
    log_reset();
    EXPECT_EQ(dir.read("PRINT.TXT"), "");
}

// A printer port names a device: when the device is not there the printer
// does not open (even for root, who could create files in /dev).
TEST_F(logs_case, a_missing_printer_device_is_fatal_and_not_created) {
    if (access("/dev/lp2", F_OK) == 0) GTEST_SKIP() << "/dev/lp2 exists here";
    std::strcpy(settings.printer, "LPT3");
    int status = -1;
    try {
        printer_open();
    } catch (const process_exit& e) {
        status = e.status;
    }
    const bool created = access("/dev/lp2", F_OK) == 0;
    if (created) unlink("/dev/lp2");
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(created);
}

TEST_F(logs_case, event_lines) {
    // 2001-09-09 01:46:40 GMT
    EXPECT_EQ(event_line(1'000'000'000, EV_FILED, 1234, "W1XYZ"),
              "09090146Z  W1XYZ FILED     1234\r\n");
    EXPECT_EQ(event_line(1'000'000'000, EV_CANCELLED, 7, "KA1BCDE"),
              "09090146Z KA1BCDE CANCELLED 7\r\n");
    EXPECT_EQ(event_line(1'000'000'000, EV_FORWARDED, 99999, "K9AB"),
              "09090146Z   K9AB FORWARDED 99999\r\n");
}

TEST_F(logs_case, event_log_only_with_eventlog_1) {
    core.now = 1'000'000'000;
    eventlog_open();
    log_event(EV_READ, 5, "W1XYZ");
    EXPECT_FALSE(dir.exists("EVENTLOG.VRD"));
    settings.eventlog = 1;
    eventlog_open();
    log_event(EV_READ, 5, "W1XYZ");
    eventlog_close();
    EXPECT_EQ(dir.read("EVENTLOG.VRD"), "09090146Z  W1XYZ READ      5\r\n");
}

TEST_F(logs_case, an_event_log_that_does_not_open_is_off_and_told_once) {
    settings.eventlog = 1;
    dir.write("EVENTLOG.VRD/x", ""); // a directory in its place
    eventlog_open();
    eventlog_close();
    eventlog_open();
    log_event(EV_FILED, 1, "W1XYZ"); // no crash, nothing written
    EXPECT_EQ(evl.evt_fp, nullptr);
    EXPECT_EQ(evl.told, 1);
    EXPECT_EQ(scr.bells, 1); // one notice
}
