// Messages on the air against a large station: 100,000 messages and 10,000
// users, and 1,000,000 messages and 100,000 users (the argument). The L list
// of one caller (from the start, from its mark, and a full scan that lists
// nothing), LB, RN for a caller with 100 new messages, and filing one
// message (number, record, file, syncs); against the floor of any full scan,
// reading MSDIR.VRD in order from the page cache.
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
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int new_for_caller = 100;
const char* const caller = "W1XYZ";

std::string user_call(int k) {
    char call[8];
    std::snprintf(call, sizeof call, "%c%c%04d", 'A' + (k * 31) % 26, 'A' + k % 23, k);
    return call;
}

// A station: USERS.VRD of msg_total / 10 users (the caller among them), a
// directory of msg_total messages between them, about one in 1,000 to or
// from the caller, the last 100 to the caller pending, one in 1,000 a
// bulletin and about one in 1,000 NTS traffic, the rest private mail of
// others (the nightly scrub keeps old bulletins few); a text file for each
// of the caller's messages.
struct station {
    fs::path home, dir;
    int32_t msg_total;
    explicit station(int32_t msgs) : msg_total(msgs) {
        const int user_total = msgs / 10;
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
            const uint16_t type = i % 1000 == 500 && !mine ? MS_BULLETIN
                                  : i % 997 == 0 && !mine  ? MS_TRAFFIC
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

// One station at a time, built when a benchmark asks for another size.
station& the_station(int32_t msgs) {
    static std::unique_ptr<station> s;
    if (!s || s->msg_total != msgs) {
        s.reset();
        s = std::make_unique<station>(msgs);
    }
    return *s;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Arg(1000000);
}

mbo_input command(const char* text) {
    mbo_input in{};
    copy_cut(in.line, text, sizeof in.line);
    copy_cut(in.cmd, text, sizeof in.cmd);
    parse_fields(in.cmd, in.pl, mbo_delims);
    return in;
}

// The floor: MSDIR.VRD read in order in 64 KB blocks, from the page cache.
void BM_sequential_read(benchmark::State& state) {
    the_station(static_cast<int32_t>(state.range(0)));
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        std::FILE* f = std::fopen("MESSAGES/MSDIR.VRD", "rb");
        size_t total = 0, got;
        while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0) total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_sequential_read)->Apply(sizes)->Unit(benchmark::kMillisecond);

// L 0: every message of the caller, newest first, into AMSCBS.VRM.
void BM_l_list_all(benchmark::State& state) {
    the_station(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        mbo_input in = command("L 0");
        l_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_l_list_all)->Apply(sizes)->Unit(benchmark::kMillisecond);

// L from a number above every message: the whole directory read, nothing listed.
void BM_l_list_nothing(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    the_station(n);
    const std::string cmd = "L " + std::to_string(n + 1);
    for (auto _ : state) {
        mbo_input in = command(cmd.c_str());
        l_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_l_list_nothing)->Apply(sizes)->Unit(benchmark::kMillisecond);

// LTO of a call no message is addressed to: a full scan that lists nothing.
void BM_lto_nobody(benchmark::State& state) {
    the_station(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        mbo_input in = command("LTO NOBODY");
        lto_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_lto_nobody)->Apply(sizes)->Unit(benchmark::kMillisecond);

// L from the caller's mark, 100 messages before the end.
void BM_l_list_from_mark(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    the_station(n);
    const std::string cmd = "L " + std::to_string(n - 100);
    for (auto _ : state) {
        mbo_input in = command(cmd.c_str());
        l_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_l_list_from_mark)->Apply(sizes)->Unit(benchmark::kMillisecond);

// LB 0: every bulletin (one message in five), newest first.
void BM_lb_list_all(benchmark::State& state) {
    the_station(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        mbo_input in = command("LB 0");
        lb_cmd(in);
        benchmark::DoNotOptimize(xfr.send_fp);
        close_files();
    }
}
BENCHMARK(BM_lb_list_all)->Apply(sizes)->Unit(benchmark::kMillisecond);

// RN with 100 new messages: the search and the first of ten opened.
void BM_rn_100_new(benchmark::State& state) {
    the_station(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        core.session_state = SS_OPN;
        mbo_input in = command("RN");
        rn_cmd(in);
        if (core.session_state != SS_TSF) state.SkipWithError("RN found nothing");
        close_files();
    }
    core.session_state = SS_OPN;
}
BENCHMARK(BM_rn_100_new)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Filing one message: the number, the record, the file with a few lines,
// the syncs, the completed record, the acknowledgement.
void BM_file_one_message(benchmark::State& state) {
    the_station(static_cast<int32_t>(state.range(0)));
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
BENCHMARK(BM_file_one_message)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace
