// Messages on the air against a station of 100,000 messages and 10,000
// users: the L list of one caller (from the start, and from its mark), RN
// for a caller with 100 new messages, and filing one message (number,
// record, file, syncs).
#include "controller/ctl.h"
#include "core/fields.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/filing.h"
#include "forward/transfer_state.h"
#include "session/capture.h"
#include "session/mbo_input.h"
#include "session/mbo_state.h"
#include "session/msg_cmds.h"
#include "session/session_files.h"
#include "session/users.h"
#include "store/msdir.h"
#include "store/store_state.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t msg_total = 100000;
constexpr int user_total = 10000;
constexpr int new_for_caller = 100;
const char* const caller = "W1XYZ";

std::string user_call(int k) {
    char call[8];
    std::snprintf(call, sizeof call, "%c%c%04d", 'A' + (k * 31) % 26, 'A' + k % 23, k);
    return call;
}

// A station: USERS.VRD of 10,000 users (the caller among them), a directory
// of 100,000 messages between them, about one in 1,000 to or from the
// caller, the last 100 to the caller pending; a text file for each of the
// caller's messages.
struct station {
    fs::path home, dir;
    station() {
        home = fs::current_path();
        dir = fs::temp_directory_path() /
              ("hfmbx-bench-msgs-" + std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir / "MESSAGES");
        fs::current_path(dir);
        settings_reset();
        core_reset();
        settings.amtport = -1;
        core.now = 1700000000;
        {
            std::ofstream f("USERS.VRD", std::ios::binary);
            unsigned char raw[USER_REC_SIZE];
            for (int i = 0; i < user_total; ++i) {
                user_rec r{};
                std::snprintf(r.call, sizeof r.call, "%s", i == 0 ? caller : user_call(i).c_str());
                r.last_login = 1600000000 + i;
                user_encode(r, raw);
                f.write(reinterpret_cast<char*>(raw), USER_REC_SIZE);
            }
        }
        std::string bytes;
        bytes.reserve(static_cast<size_t>(msg_total + 1) * MSCB_SIZE);
        auto put = [&bytes](mscb& m, int32_t index) {
            m.dir_pos = index * MSCB_SIZE;
            uint8_t b[MSCB_SIZE];
            mscb_encode(m, b);
            bytes.append(reinterpret_cast<char*>(b), MSCB_SIZE);
        };
        mscb h;
        init_mscb(h, 0, msg_total, "", "", "", "");
        put(h, 0);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> someone(1, user_total - 1);
        for (int32_t i = 1; i <= msg_total; ++i) {
            const bool recent = i > msg_total - new_for_caller;
            const bool mine = recent || i % 1000 == 0;
            const uint16_t type = i % 5 == 0 && !mine    ? MS_BULLETIN
                                  : i % 17 == 0 && !mine ? MS_TRAFFIC
                                                         : MS_PRIVATE;
            const uint16_t status = recent ? MS_PENDING : MS_FORWARDED;
            const std::string to = mine ? caller : user_call(someone(rng));
            const std::string from = user_call(someone(rng));
            mscb m;
            init_mscb(m, static_cast<uint16_t>(MS_AMTOR | type | status), i, to.c_str(), "",
                      from.c_str(), "");
            m.flags = static_cast<uint16_t>(MS_AMTOR | type | status);
            m.size = 60;
            put(m, i);
            if (mine) {
                std::ofstream("MESSAGES/" + std::to_string(i), std::ios::binary)
                    << "Subject " << i << "\r\nR:231114/2213z @:K9ABC #:" << i
                    << "\r\n\r\nText\r\n";
            }
        }
        std::ofstream("MESSAGES/MSDIR.VRD", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        open_mcf();
        user_open();
        std::strcpy(core.remote_call, caller);
        std::strcpy(mbo.user_call, caller);
        core.logged_in = 1;
        core.session_state = SS_OPN;
    }
    ~station() {
        close_files();
        users_reset();
        store_reset();
        fs::current_path(home);
        fs::remove_all(dir);
    }
};

station& the_station() {
    static station s;
    return s;
}

mbo_input command(const char* text) {
    mbo_input in{};
    copy_cut(in.line, text, sizeof in.line);
    copy_cut(in.cmd, text, sizeof in.cmd);
    parse_fields(in.cmd, in.pl, mbo_delims);
    return in;
}

// L 0: every message of the caller, newest first, into AMSCBS.VRM.
void BM_l_list_all(benchmark::State& state) {
    the_station();
    for (auto _ : state) {
        mbo_input in = command("L 0");
        l_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_l_list_all)->Unit(benchmark::kMillisecond);

// L from the caller's mark, 100 messages before the end.
void BM_l_list_from_mark(benchmark::State& state) {
    the_station();
    for (auto _ : state) {
        mbo_input in = command("L 99900");
        l_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_l_list_from_mark)->Unit(benchmark::kMillisecond);

// RN with 100 new messages: the search and the first of ten opened.
void BM_rn_100_new(benchmark::State& state) {
    the_station();
    for (auto _ : state) {
        core.session_state = SS_OPN;
        mbo_input in = command("RN");
        rn_cmd(in);
        if (core.session_state != SS_TSF) state.SkipWithError("RN found nothing");
        close_files();
    }
    core.session_state = SS_OPN;
}
BENCHMARK(BM_rn_100_new)->Unit(benchmark::kMillisecond);

// Filing one message: the number, the record, the file with a few lines,
// the syncs, the completed record, the acknowledgement.
void BM_file_one_message(benchmark::State& state) {
    the_station();
    for (auto _ : state) {
        core.session_state = SS_OPN;
        std::memset(xfr.send_fields, 0, sizeof xfr.send_fields);
        std::strcpy(xfr.send_fields[0], "SP");
        std::strcpy(xfr.send_fields[1], "N1XYZ");
        start_file_in(caller, true);
        for (const char* l : {"Subject", "line one", "line two", "NNNN"}) {
            mbo_input in = command(l);
            (core.session_state == SS_SBJ ? first_line : text_line)(in);
        }
        if (xfr.rfile || core.session_state != SS_OPN) state.SkipWithError("not filed");
    }
}
BENCHMARK(BM_file_one_message)->Unit(benchmark::kMillisecond);

} // namespace
