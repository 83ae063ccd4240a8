// Tests of the store: a scratch station directory (MESSAGES/ and ARCHIVE/)
// as the working directory, fresh program state, a fake process so that
// err_log records and "restarts" without ending the test, a fake clock (the
// wait before a restart passes at once), and helpers that build records and
// message files.
#pragma once
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "program/reset.h"
#include "store/msdir.h"
#include "store/store_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

class test_station : public ::testing::Test {
  public:
    std::filesystem::path home, dir;
    fake_process proc;
    fake_clock clk;

    void SetUp() override {
        home = std::filesystem::current_path();
        std::random_device rd;
        do dir = std::filesystem::temp_directory_path() / ("hfmbx-store-" + std::to_string(rd()));
        while (!std::filesystem::create_directory(dir));
        std::filesystem::current_path(dir);
        empty_folders();
        reset_all();
        process_install(&proc);
        clk.set_wall(669052800); // 1991-03-15 16:00:00 GMT
        clock_install(&clk);
        core.now = clk.wall();
    }
    void TearDown() override {
        reset_all(); // closes every file the test left open
        process_install(nullptr);
        clock_install(nullptr);
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    // MESSAGES/ and ARCHIVE/ made anew, empty.
    static void empty_folders() {
        std::filesystem::remove_all("MESSAGES");
        std::filesystem::remove_all("ARCHIVE");
        std::filesystem::create_directory("MESSAGES");
        std::filesystem::create_directory("ARCHIVE");
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A record appended through the store, as a filed message would be.
    static mscb add(uint16_t flags, const char* to = "N1XYZ", const char* at = "",
                    const char* from = "N0CALL", const char* bid = "") {
        mscb m;
        init_mscb(m, flags, get_message_number(), to, at, from, bid);
        m.flags = flags; // filed: not cancelled unless asked
        append_mscb(&m);
        return m;
    }
    // The ERRLOG text so far, and whether err_log asked for a restart.
    std::string errlog() const { return read_file("ERRLOG"); }
};

// Runs `body`, which must end in err_log (the fake process throws on exit).
#define EXPECT_ERR_LOG(body, text)                                                                 \
    do {                                                                                           \
        EXPECT_THROW(body, process_exit);                                                          \
        EXPECT_NE(errlog().find(text), std::string::npos) << errlog();                             \
    } while (0)
