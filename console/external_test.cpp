// External programs: the words E and UPDATE.BAT are run with, E found on
// PATH or in the station directory, and the default E script itself.
#include "console/external.h"

#include "platform/clock.h"
#include "platform/spawn.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/build_paths.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each test gets a fake spawn that records argv, a fake clock and a scratch station directory
// holding an executable bin/E. PATH points at that bin during the test.
class external : public ::testing::Test {
  protected:
    fake_spawn spawn;
    fake_clock clk;
    scratch_dir station;
    // PATH as it was before the test, or empty when it was unset; TearDown restores it.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        spawn_install(&spawn);
        clock_install(&clk);
        station.write("bin/E", "#!/bin/sh\n");
        ::chmod((station.path() + "/bin/E").c_str(), 0755);
        ::setenv("PATH", (station.path() + "/bin:/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        clock_install(nullptr);
        // spawn_install(nullptr) brings back the real spawn, which the later tests use directly.
        spawn_install(nullptr);
    }
};

// Each command line must give exactly one run with these words. The fourth row shows that shell
// signs arrive as plain arguments, and UPDATE.BAT finds the lower-case update.bat.
TEST_F(external, CommandLinesBecomeWordsWithoutAShell) {
    station.write("LOG", "x");
    station.write("update.bat", "echo\n");
    station.write("MESSAGES/1234", "x");
    const std::string e = station.path() + "/bin/E";
    struct row {
        const char* cmdline;
        std::vector<std::string> argv;
    };
    const row rows[] = {
        {"E +9999 LOG", {e, "+9999", "LOG"}},
        {"E MESSAGES\\1234", {e, "MESSAGES/1234"}},
        {"E SYSOP.VRM", {e, "SYSOP.VRM"}},
        {"E a;rm -rf x $(id)", {e, "a;rm", "-rf", "x", "$(id)"}},
        {"UPDATE.BAT", {"/bin/sh", "update.bat"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.cmdline);
        spawn.runs.clear();
        run_command(r.cmdline);
        ASSERT_EQ(spawn.runs.size(), 1u);
        EXPECT_EQ(spawn.runs[0], r.argv);
    }
}

// With no E on PATH, nothing runs. An E in the station directory is found next, and one on PATH
// wins over it.
TEST_F(external, EIsLookedForOnPathThenInTheStationDirectory) {
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(find_program("E"), "");
    run_command("E LOG");
    EXPECT_TRUE(spawn.runs.empty()) << "no E: a notice, nothing run";
    station.write("E", "#!/bin/sh\n");
    ::chmod((station.path() + "/E").c_str(), 0755);
    EXPECT_EQ(find_program("E"), station.path() + "/E");
    ::setenv("PATH", (station.path() + "/bin").c_str(), 1);
    EXPECT_EQ(find_program("E"), station.path() + "/bin/E");
}

// The real spawn waits for the child and returns its exit status: 3 from the shell, and 127 for a
// program that cannot be started.
TEST_F(external, RealSpawnWaitsAndReportsTheStatus) {
    spawn_install(nullptr);
    EXPECT_EQ(spawn_get().run({"/bin/sh", "-c", "echo done > out; exit 3"}), 3);
    EXPECT_EQ(station.read("out"), "done\n");
    EXPECT_EQ(spawn_get().run({"/nonexistent/prog"}), 127);
}

// The E script from the source tree hands the file to the fake editor, which writes its arguments
// to args. On the three-line LOG, +9999 arrives as +4, and without a + word only the file name is
// passed.
TEST_F(external, DefaultEOpensTheFileInTheEditorAtTheEnd) {
    spawn_install(nullptr);
    const std::string e = std::string(source_dir()) + "/tools/e/E";
    station.write("editor", "#!/bin/sh\necho \"$@\" > args\n");
    ::chmod((station.path() + "/editor").c_str(), 0755);
    station.write("LOG", "one\ntwo\nthree\n");
    ::unsetenv("VISUAL");
    ::setenv("EDITOR", (station.path() + "/editor").c_str(), 1);
    EXPECT_EQ(spawn_get().run({e, "+9999", "LOG"}), 0);
    EXPECT_EQ(station.read("args"), "+4 LOG\n");
    EXPECT_EQ(spawn_get().run({e, "SYSOP.VRM"}), 0);
    EXPECT_EQ(station.read("args"), "SYSOP.VRM\n");
    ::unsetenv("EDITOR");
}

} // namespace
