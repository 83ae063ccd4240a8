// The built programs as an operator starts them: --help, --version and a
// wrong argument on the command line, and a controller that cannot be opened,
// whose reason stays on the terminal after the screen has ended.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/build_paths.h"
#include <string>

namespace {

using namespace e2e;

// Each row runs one program in an empty station folder and checks the start of its combined output
// and the shell's exit status; none of these runs may create MESSAGES there.
TEST(program_e2e, help_version_and_a_wrong_argument) {
    const std::string bin = binary_dir();
    scratch_dir station; // nothing is read or created in it
    struct row {
        const char *program, *args;
        std::string starts;
        const char* status;
    };
    // The status is matched as "status=N" plus a newline, so "2" cannot match a longer number such
    // as "20".
    for (const row& r : {
             row{"hfmbx-pk232", "--help", "Usage: hfmbx-pk232 [--help | --version]\n", "0"},
             row{"hfmbx-pk232", "--version", "hfmbx-pk232 2.09 (PK-232 controller)\n", "0"},
             row{"hfmbx-word", "--version", "hfmbx-word 2.08 (word-command controller)\n", "0"},
             row{"hfmbx-esc", "--config ORBE.CNF",
                 "hfmbx-esc: unknown argument '--config'\nUsage: hfmbx-esc", "2"},
         }) {
        SCOPED_TRACE(std::string(r.program) + " " + r.args);
        // Standard input comes from /dev/null so no program waits on the terminal, and 2>&1 puts
        // usage errors from standard error into the checked text.
        const std::string out = sh("cd " + quoted(station.path()) + " && " + bin + "/" + r.program +
                                   " " + r.args + " 2>&1 </dev/null; echo \"status=$?\"");
        // Only the prefix is compared: for hfmbx-esc the error line must come first, followed by
        // the start of the usage text.
        EXPECT_EQ(out.substr(0, r.starts.size()), r.starts) << out;
        EXPECT_NE(out.find(std::string("status=") + r.status + "\n"), std::string::npos) << out;
    }
    EXPECT_FALSE(station.exists("MESSAGES"));
}

TEST(program_e2e, a_controller_that_cannot_be_opened_is_named_again_after_the_screen) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string mbx = std::string(binary_dir()) + "/hfmbx-pk232";
    scratch_dir station;
    // AMTDEV names a device that does not exist, so opening the controller fails.
    station.write(
        "ORBE.CNF",
        "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=no-such-tty\r\nALOG=NONE\r\n");
    tmux_server t("hfmbx-missing-" + std::to_string(::getpid()));
    ASSERT_TRUE(t.window("mbx", station.path(),
                         "env LANG=C.UTF-8 " + mbx + "; echo \"status=$?\"; sleep 60"));
    const std::string reason = "Cannot open no-such-tty: No such file or directory";
    std::string screen;
    ASSERT_TRUE(wait_for(
        [&] {
            screen = t.capture("mbx");
            return screen.find("Press any key to continue...") != std::string::npos;
        },
        20))
        << screen;
    EXPECT_NE(screen.find("SIODRV Not Found"), std::string::npos) << screen;
    t.keys("mbx", "");
    ASSERT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("status=0") != std::string::npos; }, 20))
        << screen;
    // The reason, the pop-up's message and the status must follow one another line by line, which
    // shows they were printed to the terminal after the screen ended.
    EXPECT_NE(screen.find(reason + "\nSIODRV Not Found\nstatus=0"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Press any key"), std::string::npos) << "the screen has ended";
}

} // namespace
