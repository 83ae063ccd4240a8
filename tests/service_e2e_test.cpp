// Running a station as a service: the unit's runner (packaging/hfmbx-station)
// with the built program, the example station as the package installs it,
// the console in a tmux session of 80 x 25, the runner's exit status the
// program's (0 after a stop, 137 after SIGKILL) or 78 for a station that
// cannot run; and the unit and the manual pages as systemd-analyze and man
// check them, where those tools are installed.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include "tests/support/build_paths.h"
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

using namespace e2e;

const std::string source = source_dir();
const std::string runner = source + "/packaging/hfmbx-station";

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The runner of station NAME under ROOT/stations, its runtime folder
// ROOT/run; `settings` are more environment assignments, as the unit's
// /etc/default/hfmbx-NAME gives them.
std::string runner_command(const std::string& root, const std::string& verb,
                           const std::string& settings) {
    return "env LANG=C.UTF-8 HFMBX_STATIONS=" + quoted(root + "/stations") +
           " HFMBX_BINDIR=" + quoted(binary_dir()) + " RUNTIME_DIRECTORY=" + quoted(root + "/run") +
           " " + settings + " bash " + quoted(runner) + " " + verb + " t";
}

// The example station of the package, in ROOT/stations/t.
void example_station(const scratch_dir& root) {
    for (const char* f : {"packaging/station/ORBE.CNF", "tools/demo/HELP", "tools/demo/INFO",
                          "tools/demo/HELPWDO"}) {
        const std::string name = std::string(f).substr(std::string(f).rfind('/') + 1);
        sh("cp " + quoted(source + "/" + f) + " " + quoted(root.path() + "/stations/t/" + name));
    }
}

TEST(service_e2e, a_station_that_cannot_run_is_refused_with_status_78) {
    struct row {
        const char* what;
        bool config;
        const char* settings;
        const char* says;
    };
    for (const row& r : {
             row{"no configuration", false, "", "no configuration ORBE.CNF or TARN.CNF"},
             row{"an unknown program", true, "HFMBX_PROGRAM=pk2320",
                 "HFMBX_PROGRAM=pk2320 is none of pk232, pci3000, esc, word"},
         }) {
        SCOPED_TRACE(r.what);
        scratch_dir root;
        root.write("stations/t/INFO", "");
        if (r.config) root.write("stations/t/orbe.cnf", "MYCALL=N0CALL\r\nAMTPORT=-1\r\n");
        const std::string out =
            sh(runner_command(root.path(), "start", r.settings) + " 2>&1; echo \"status=$?\"");
        EXPECT_NE(out.find(r.says), std::string::npos) << out;
        EXPECT_NE(out.find("status=78\n"), std::string::npos) << out;
        EXPECT_FALSE(root.exists("stations/t/MESSAGES")) << "the program did not start";
    }
}

TEST(service_e2e, the_runner_ends_with_the_programs_status_after_a_stop_or_a_kill) {
    if (!have("tmux")) GTEST_SKIP() << "tmux is not installed";
    struct row {
        const char* how;
        const char* status;
    };
    for (const row& r : {row{"stop", "0"}, row{"kill", "137"}}) {
        SCOPED_TRACE(r.how);
        scratch_dir root;
        root.write("stations/t/.keep", "");
        example_station(root);
        const std::string tmux = "tmux -S " + quoted(root.path() + "/run/tmux") + " ";
        struct server_guard {
            std::string tmux;
            ~server_guard() { sh(tmux + "kill-server 2>/dev/null"); }
        } guard{tmux};
        // ExecStart, in the background; its status lands in ROOT/rc.
        sh("(" + runner_command(root.path(), "start", "") + " >" + quoted(root.path() + "/out") +
           " 2>&1; echo $? >" + quoted(root.path() + "/rc") + ") </dev/null >/dev/null 2>&1 &");

        std::string screen;
        ASSERT_TRUE(wait_for(
            [&] {
                screen = sh(tmux + "capture-pane -p -t hfmbx-t 2>/dev/null");
                return screen.find("Next Message: 000001") != std::string::npos;
            },
            30))
            << screen << root.read("out");
        EXPECT_EQ(sh(tmux + "display -p -t hfmbx-t '#{window_width}x#{window_height}'"), "80x25\n");
        EXPECT_EQ(screen.find("Terminal too small"), std::string::npos) << screen;
        EXPECT_TRUE(root.exists("stations/t/MESSAGES/MSDIR.VRD"));
        const int pid = std::atoi(root.read("run/pid").c_str());
        ASSERT_GT(pid, 1);

        if (std::string(r.how) == "stop") {
            // ExecStop: returns once the program has ended.
            EXPECT_EQ(sh(runner_command(root.path(), "stop", "") + " 2>&1; echo \"status=$?\""),
                      "status=0\n");
            EXPECT_NE(::kill(pid, 0), 0) << "the program still runs after ExecStop";
        } else {
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
        }
        ASSERT_TRUE(wait_for([&] { return !root.read("rc").empty(); }, 30)) << root.read("out");
        EXPECT_EQ(root.read("rc"), std::string(r.status) + "\n") << root.read("out");
        EXPECT_NE(root.read("out").find(std::string("hfmbx-pk232 ended with status ") + r.status),
                  std::string::npos)
            << root.read("out");
        EXPECT_TRUE(sh(tmux + "has-session 2>/dev/null && echo up").empty())
            << "the tmux session ended with the program";
    }
}

TEST(service_e2e, the_manual_pages_render_without_warnings) {
    if (!have("man") || !have("groff")) GTEST_SKIP() << "man or groff is not installed";
    for (const char* page : {"man/hfmbx.8", "man/hfmbx-users.8", "man/pk232emu.1"}) {
        SCOPED_TRACE(page);
        const std::string file = quoted(source + "/" + page);
        const std::string warnings =
            sh("MANWIDTH=80 man --warnings -E UTF-8 -l " + file + " 2>&1 >/dev/null");
        EXPECT_EQ(warnings, "");
        const std::string text = sh("MANWIDTH=80 man -E UTF-8 -l " + file + " 2>/dev/null");
        EXPECT_NE(text.find("NAME"), std::string::npos) << text;
        EXPECT_NE(text.find("SEE ALSO"), std::string::npos) << text;
    }
}

TEST(service_e2e, systemd_analyze_verify_accepts_the_unit) {
    if (!have("systemd-analyze") || !have("man"))
        GTEST_SKIP() << "systemd-analyze or man is not installed";
    // The unit as installed, but with the runner where this tree has it and
    // hfmbx(8) found through MANPATH (verify checks both).
    scratch_dir dir;
    dir.write("man/man8/.keep", "");
    sh("cp " + quoted(source + "/man/hfmbx.8") + " man/man8/");
    sh("sed 's#/usr/libexec/hfmbx/hfmbx-station#" + runner + "#' " +
       quoted(source + "/packaging/hfmbx@.service") + " > hfmbx@demo.service");
    ASSERT_NE(dir.read("hfmbx@demo.service").find("ExecStart=" + runner + " start %i"),
              std::string::npos);
    const std::string out =
        sh("MANPATH=" + quoted(dir.path() + "/man") + " systemd-analyze verify " +
           quoted(dir.path()) + "/hfmbx@demo.service 2>&1; echo \"status=$?\"");
    EXPECT_EQ(out, "status=0\n");
}

} // namespace
