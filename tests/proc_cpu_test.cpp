// The tests' reader of a process's CPU time: a check that a program does
// not spin leans on it, so it must see a busy process as busy.
#include "tests/support/proc_cpu.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

TEST(proc_cpu, counts_the_time_a_busy_process_spends_and_not_the_time_it_sleeps) {
    const double t0 = cpu_seconds(::getpid());
    ASSERT_GE(t0, 0.0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    const double t1 = cpu_seconds(::getpid());
    EXPECT_GT(t1 - t0, 0.1) << "300 ms of spinning";
    ::usleep(300 * 1000);
    EXPECT_LT(cpu_seconds(::getpid()) - t1, 0.1) << "300 ms of sleep";
}

TEST(proc_cpu, a_process_that_is_gone_reads_as_minus_one) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(cpu_seconds(child), -1.0);
}
