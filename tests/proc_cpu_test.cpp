// The tests' reader of a process's CPU time: a check that a program does
// not spin leans on it, so it must see a busy process as busy.
#include "tests/support/proc_cpu.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

// The process's CPU clock as the kernel keeps it, in seconds.
double own_cpu_clock() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(proc_cpu, counts_the_time_a_busy_process_spends_and_not_the_time_it_sleeps) {
    const double t0 = cpu_seconds(::getpid());
    ASSERT_GE(t0, 0.0);
    // 0.3 s of the processor, however long a loaded machine takes to give it.
    const double c0 = own_cpu_clock();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    volatile unsigned spin = 0;
    while (own_cpu_clock() - c0 < 0.3 && std::chrono::steady_clock::now() < give_up)
        for (int i = 0; i < 100000; ++i) spin = spin + 1;
    const double t1 = cpu_seconds(::getpid());
    EXPECT_GT(t1 - t0, 0.25) << "0.3 s of spinning";
    EXPECT_LT(t1 - t0, 0.5) << "0.3 s of spinning";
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
