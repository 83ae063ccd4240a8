#include "platform/process.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(resolve_program_path, is_absolute_whatever_the_working_directory) {
    std::string p = resolve_program_path("hfmbx_tests");
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0], '/');
    EXPECT_EQ(::access(p.c_str(), X_OK), 0);
}

int order = 0;
int first_ran = 0, second_ran = 0;
void first_hook() {
    first_ran = ++order;
}
void second_hook() {
    second_ran = ++order;
}

TEST(program_end_hooks, run_once_latest_first) {
    at_program_end(first_hook);
    at_program_end(second_hook);
    at_program_end(first_hook); // registered once only
    run_program_end_hooks();
    run_program_end_hooks();
    EXPECT_EQ(second_ran, 1);
    EXPECT_EQ(first_ran, 2);
}

} // namespace
