// The command line: --help, --version, anything else an error with the usage.
#include "program/args.h"

#include "core/build.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct outcome {
    // Stays -1 when program_arguments returns.
    int status = -1; // -1: returned, the program goes on
    std::string out, err;
};

// args is taken by value so that data() gives writable char* into strings that live through the
// call.
outcome run(std::vector<std::string> args, const build_info& b = build_pk232) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // With the fake process installed, end_process throws process_exit, caught below, rather than
    // ending the test.
    fake_process proc;
    process_install(&proc);
    outcome o;
    // Both streams are captured before the call and collected after it, whether it returns or
    // throws.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        program_arguments(static_cast<int>(argv.size()), argv.data(), b);
    } catch (const process_exit& e) {
        o.status = e.status;
    }
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    process_install(nullptr);
    return o;
}

const char* const usage_line = "Usage: hfmbx-pk232 [--help | --version]\n";

TEST(program_arguments, help_version_and_anything_else) {
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out_starts, err_starts;
    };
    const std::string bad = "hfmbx-pk232: unknown argument ";
    // Each row gives the arguments, the status, and the starts of stdout and stderr; an empty
    // start means that stream must stay empty.
    for (const row& r : {
             row{{"hfmbx-pk232"}, -1, "", ""},
             row{{"hfmbx-pk232", "--help"}, 0, usage_line, ""},
             row{{"hfmbx-pk232", "--version"}, 0, "hfmbx-pk232 2.09 (PK-232 controller)\n", ""},
             row{{"hfmbx-pk232", "-x"}, 2, "", bad + "'-x'\n" + usage_line},
             row{{"hfmbx-pk232", "ORBE.CNF"}, 2, "", bad + "'ORBE.CNF'\n" + usage_line},
             row{{"hfmbx-pk232", "--help", "now"}, 2, "", bad + "'now'\n" + usage_line},
             row{{"hfmbx-pk232", "--HELP"}, 2, "", bad + "'--HELP'\n" + usage_line},
         }) {
        SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : "none");
        outcome o = run(r.args);
        EXPECT_EQ(o.status, r.status);
        // Only the start is compared, so the usage text after its first line can change freely.
        EXPECT_EQ(o.out.substr(0, r.out_starts.size()), r.out_starts);
        EXPECT_EQ(o.err.substr(0, r.err_starts.size()), r.err_starts);
        EXPECT_EQ(o.out.empty(), r.out_starts.empty()) << o.out;
        EXPECT_EQ(o.err.empty(), r.err_starts.empty()) << o.err;
    }
}

// Each build prints its own program name, version and controller name.
TEST(program_arguments, version_names_each_build) {
    EXPECT_EQ(run({"x", "--version"}, build_esc).out,
              "hfmbx-esc 2.08 (escape-command controller)\n");
    EXPECT_EQ(run({"x", "--version"}, build_word).out,
              "hfmbx-word 2.08 (word-command controller)\n");
    EXPECT_EQ(run({"x", "--version"}, build_pci3000).out,
              "hfmbx-pci3000 2.09 (PCI-3000 controller)\n");
}

} // namespace
