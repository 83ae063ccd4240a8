// The fixture of the tests that drive a built emulator (escemu, wordemu)
// through an emu_session: skipped when the emulator is not built; each
// session starts with the air time of one character given.
#pragma once
#include "tests/support/tmux.h"
#include "tools/escemu/emu_session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/build_paths.h"
#include <string>
#include <vector>

class emu_test : public ::testing::Test {
  protected:
    // `program`: the emulator's name, which is also its folder below tools/.
    explicit emu_test(const std::string& program)
        : bin(std::string(binary_dir()) + "/tools/" + program + "/" + program), program(program) {}

    const std::string bin;

    void SetUp() override {
        if (::access(bin.c_str(), X_OK) != 0)
            GTEST_SKIP() << bin << " is not built: build the target " << program << " first";
    }
    void start(emu_session& s, const std::string& speed_ms) {
        std::string why;
        ASSERT_TRUE(s.start(bin, {"--speed", speed_ms}, why)) << why;
    }

  private:
    const std::string program;
};

// Each line of `want` comes in the emulator's log, in this order (waiting
// for what the emulator has not printed yet).
inline void expect_in_order(emu_session& s, const std::vector<std::string>& want) {
    std::string missing;
    auto all_there = [&] { return (missing = e2e::out_of_order(s.log_text(), want)).empty(); };
    EXPECT_TRUE(s.wait_until(all_there)) << "missing or out of order: " << missing << "\n"
                                         << s.log_text();
}
