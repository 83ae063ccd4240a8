// The station lock across a restart: the program that replaces the running
// one holds it from the first moment, so no tool can take the station.
#include "platform/station_lock.h"

#include "platform/process.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

TEST(station_lock, a_restart_hands_the_lock_to_the_new_program) {
    scratch_dir station;
    // The new program here is a shell reading its commands from a pipe: it
    // tries the lock as a tool would and notes what it was handed.
    const std::string probe = "flock -n HFMBX.LCK true; echo $? > TAKEN; "
                              "echo \"$HFMBX_LOCK_FD\" > HANDED; flock -n HFMBX.LCK true\n";
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::write(in[1], probe.data(), probe.size()), static_cast<ssize_t>(probe.size()));
    ::close(in[1]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(in[0], 0);
        if (station_lock() != LOCK_TAKEN) ::_exit(9);
        restart_program("/bin/sh");
        ::_exit(8); // the restart failed
    }
    ::close(in[0]);
    int ws = 0;
    ASSERT_EQ(::waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 1) << "the lock is still held at the end";
    EXPECT_EQ(station.read("TAKEN"), "1\n") << "a tool took the lock during the restart";
    EXPECT_NE(station.read("HANDED"), "\n");
    // The lock went with the program: free again.
    EXPECT_EQ(station_lock(), LOCK_TAKEN);
    station_unlock();
}

} // namespace
