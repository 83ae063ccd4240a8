/*
 * Checks that the program resolves its own path to an absolute, executable file. Also checks that
 * end hooks run once, latest first, with terminal hooks after file hooks, and that
 * run_file_end_hooks leaves the terminal hooks in place. The hook tests share the string ran and
 * the process-wide hook lists, so each test clears ran first.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

TEST(resolve_program_path, is_absolute_whatever_the_working_directory) {
    std::string p = resolve_program_path("hfmbx_tests");
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0], '/');
    EXPECT_EQ(::access(p.c_str(), X_OK), 0);
}

std::string ran;
void first_hook() {
    ran += "first ";
}
void second_hook() {
    ran += "second ";
}
void terminal_hook() {
    ran += "terminal ";
}

TEST(program_end_hooks, run_once_latest_first_and_the_terminal_last) {
    ran.clear();
    at_terminal_end(terminal_hook);
    at_program_end(first_hook);
    at_program_end(second_hook);
    at_program_end(first_hook); // registered once only
    run_program_end_hooks();
    // The second run finds both lists emptied by the first and adds nothing.
    run_program_end_hooks();
    EXPECT_EQ(ran, "second first terminal ");
}

TEST(program_end_hooks, files_close_before_the_terminal_goes) {
    ran.clear();
    at_terminal_end(terminal_hook);
    at_program_end(first_hook);
    run_file_end_hooks();
    EXPECT_EQ(ran, "first ");
    run_program_end_hooks();
    EXPECT_EQ(ran, "first terminal ");
}

} // namespace
