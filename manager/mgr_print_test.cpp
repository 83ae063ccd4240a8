// The manager's P and PN on a printer file, and the editor forms of S.
#include "core/settings.h"
#include "logs/printer.h"
#include "manager/mgr.h"
#include "manager/store_console_test.h"
#include "platform/dosfile.h"
#include "platform/spawn.h"
#include "store/find.h"

#include "tests/support/build_paths.h"
#include <cstdlib>
#include <cstring>

namespace {

// The printer writes to PRINT.OUT; prtlog 1 passes the printer check, and messages to N0CALL count
// as this station's own.
class mgr_print_test : public store_console {
  public:
    void SetUp() override {
        store_console::SetUp();
        std::strcpy(settings.printer, "PRINT.OUT");
        settings.prtlog = 1;
        settings.maxlines = 60;
        std::strcpy(words.short_call, "N0CALL");
        printer_open();
    }
    void TearDown() override {
        printer_close();
        store_console::TearDown();
    }
    // The command goes straight to mgr_command, and the window is cleared first so rows 22 to 25
    // hold only this command's answers.
    std::string run(const char* line) {
        wselect(con.kbd_wdo);
        wclear();
        mgr_command(line);
        std::string s;
        for (int r = 22; r <= 25; ++r) s += scr.row_text(r) + "\n";
        return s;
    }
    static std::string printed() {
        // The printer stream is flushed so that reading the file sees everything printed.
        file_commit(prn.printer_fp);
        return read_file("PRINT.OUT");
    }
};

TEST_F(mgr_print_test, p_prints_a_message_and_marks_a_waiting_one_to_this_station_read) {
    // Record 1 is pending, private and to N0CALL, which makes P mark it forwarded.
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N0CALL", "", "W1AW");
    write_file("MESSAGES/1", "Hello\r\nline two\r\n");
    EXPECT_NE(run("P 1 ").find("*** Printing Complete"), std::string::npos);
    // The heading's own CR LF passes the printer's text mode as DOS wrote it.
    EXPECT_NE(
        printed().find("Message Number: 1  To: N0CALL  From: W1AW\r\r\n\r\nHello\r\nline two\r\n"),
        std::string::npos)
        << printed();
    mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false);
    EXPECT_TRUE(m->flags & MS_FORWARDED);
    EXPECT_NE(run("P 7 ").find("*** Message Not Found"), std::string::npos);
    // With prtlog 2 the command is refused before any message file is looked up.
    settings.prtlog = 2;
    EXPECT_NE(run("P 1 ").find("*** Printer Assigned to Channel"), std::string::npos);
}

TEST_F(mgr_print_test, p_takes_numbers_in_range_only) {
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N0CALL", "", "W1AW");
    write_file("MESSAGES/1", "Hello\r\n");
    // 2^32 + 1 would wrap to 1 in 32 bits.
    for (const char* line : {"P 4294967297 ", "P 2147483648 ", "P -4294967295 "}) {
        SCOPED_TRACE(line);
        EXPECT_NE(run(line).find("*** Message Not Found"), std::string::npos);
        EXPECT_EQ(printed().find("Hello"), std::string::npos) << printed();
        mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false);
        // Nothing was printed, so the record keeps its pending flag.
        EXPECT_TRUE(m->flags & MS_PENDING);
    }
}

TEST_F(mgr_print_test, a_waiting_key_interrupts_pn_after_each_heading) {
    for (int i = 0; i < 2; ++i) {
        const mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N0CALL");
        write_file("MESSAGES/" + std::to_string(m.number), "Subject\r\nbody\r\n");
    }
    // A key in `ahead` makes kbd_hit true from the start, so each message stops after its heading.
    kb.ahead.push_back('x');
    // "PNX" is not exactly "P", so it takes the PN path.
    const std::string out = run("PNX ");
    EXPECT_NE(out.find("*** Printing Interrupted"), std::string::npos) << out;
    EXPECT_EQ(printed().find("body"), std::string::npos);
    EXPECT_NE(printed().find("Message Number: 2"), std::string::npos);
    EXPECT_EQ(kb.ahead.size(), 1u); // the key stays for the keyboard
}

TEST_F(mgr_print_test, editor_forms_never_take_a_stored_message) {
    fake_spawn sp;
    spawn_install(&sp);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The tools/e directory is put first on PATH so the editor command "E" resolves there; the
    // fake spawn records the call.
    setenv("PATH", (std::string(source_dir()) + "/tools/e:" + path).c_str(), 1);
    add(MS_AMTOR | MS_PRIVATE | MS_STATIC, "N1XYZ");
    write_file("MESSAGES/1", "Old\r\n");
    // "S 1": the editor form (two fields); the editor saved nothing.
    EXPECT_NE(run("S 1 ").find("*** Message Not Found"), std::string::npos);
    ASSERT_EQ(sp.runs.size(), 1u);
    EXPECT_EQ(sp.runs[0].back(), "SYSOP.VRM");
    // No message 2 means the stored message 1 was never used as the source.
    EXPECT_FALSE(std::filesystem::exists("MESSAGES/2"));
    setenv("PATH", path.c_str(), 1);
    spawn_install(nullptr);
}

} // namespace
