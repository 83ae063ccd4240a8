// build_fwdq over a large store: 100,000 records of which 10,000 are pending,
// routed through a FORWARD.VRD of 500 lines.
#include "forward/fwdq.h"

#include "core/settings.h"
#include "core/state.h"
#include "store/msdir.h"
#include "store/store_state.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// With these numbers the directory holds 100,000 message records, of which every tenth (10,000) is
// pending, and the table holds 500 lines.
constexpr int records = 100000, pending_every = 10, table_lines = 500;

// Builds the station in a directory of its own and makes that directory current, so the relative
// paths FORWARD.VRD and MESSAGES/MSDIR.VRD resolve there; the destructor restores the old current
// directory and removes the whole tree.
struct big_station {
    fs::path home, dir;
    big_station() {
        home = fs::current_path();
        dir = fs::temp_directory_path() / "hfmbx-bench-fwdq";
        fs::remove_all(dir);
        fs::create_directories(dir / "MESSAGES");
        fs::current_path(dir);
        settings_reset();
        core_reset();
        // Set after settings_reset so the reset cannot overwrite it; no generated addressee equals
        // W9OWN.
        std::strcpy(settings.mycall, "W9OWN");

        // The table: calls, wildcards, ZIP prefixes and region designators;
        // the neighbour N1XYZ appears only in some of them.
        std::ofstream t("FORWARD.VRD", std::ios::binary);
        // Starts with "." so fwdtab_load skips it.
        t << ". forwarding table for the benchmark\r\n";
        for (int i = 0; i < table_lines; ++i) {
            const char* nb = i % 5 == 0 ? "N1XYZ" : "K1ABC";
            switch (i % 4) {
            case 0: t << "K" << i << "AB " << nb << " W2XX\r\n"; break;
            case 1: t << "N" << i << "* " << nb << "\r\n"; break;
            case 2: t << (10000 + i) << "* " << nb << "\r\n"; break;
            default: t << "#R" << i << ".ST" << i << " " << nb << "\r\n"; break;
            }
        }
        t.close();

        // The first record is written with number `records` and flags 0, ahead of the message
        // records 1 to 100,000.
        std::ofstream d("MESSAGES/MSDIR.VRD", std::ios::binary);
        uint8_t raw[MSCB_SIZE];
        mscb m;
        init_mscb(m, 0, records, "", "", "", "");
        m.flags = 0;
        mscb_encode(m, raw);
        d.write(reinterpret_cast<char*>(raw), MSCB_SIZE);
        for (int n = 1; n <= records; ++n) {
            // Every tenth message is pending; its address is matched by an
            // entry of each kind, spread over the whole table.
            std::string to = "W" + std::to_string(n % 997) + "ZZ", at = "X1YY.USA.NA";
            // Records that are not pending carry no MS_PENDING, so none of them is queued.
            uint16_t flags = MS_AMTOR | MS_BULLETIN | MS_STATIC;
            if (n % pending_every == 0) {
                int q = n / pending_every, kind = q % 4, j = (q * 4 + kind) % table_lines;
                flags = MS_AMTOR | MS_PENDING | MS_PRIVATE;
                switch (kind) {
                case 0: to = "K" + std::to_string(j) + "AB"; break;
                case 1: at = "N" + std::to_string(j) + "ABC.USA.NA"; break;
                case 2:
                    flags = MS_AMTOR | MS_PENDING | MS_TRAFFIC;
                    // All digits, for example "100021" for j = 2, so it is compared with wildcards
                    // and is matched by "10002*".
                    to = std::to_string(10000 + j) + "1";
                    break;
                default:
                    at = "X1YY.#R" + std::to_string(j) + ".ST" + std::to_string(j) + ".USA.NA";
                    break;
                }
            }
            init_mscb(m, flags, n, to.c_str(), at.c_str(), "N0CALL", "");
            m.flags = flags;
            // Record n sits n records into the file, because the first record occupies offset 0.
            m.dir_pos = n * MSCB_SIZE;
            mscb_encode(m, raw);
            d.write(reinterpret_cast<char*>(raw), MSCB_SIZE);
        }
        d.close();
        // Runs after the directory file is closed, so the store opens the complete file.
        store_reset();
        open_mcf();
    }
    ~big_station() {
        routing_reset();
        store_reset();
        fs::current_path(home);
        fs::remove_all(dir);
    }
};

// routing_reset runs once, before the loop, so only the first pass loads FORWARD.VRD; later passes
// find the same stamp and reuse the cached table. Each pass hands the previous queue to
// build_fwdq, which destroys it.
void BM_build_fwdq_cached_table(benchmark::State& state) {
    big_station s;
    routing_reset();
    for (auto _ : state) {
        routing.fwdq = build_fwdq("N1XYZ", std::move(routing.fwdq), true);
        benchmark::DoNotOptimize(routing.fwdq->count);
    }
    // Reports the length of the last queue built.
    state.counters["queued"] = routing.fwdq->count;
}
BENCHMARK(BM_build_fwdq_cached_table)->Unit(benchmark::kMillisecond);

void BM_build_fwdq_table_reloaded(benchmark::State& state) {
    big_station s;
    for (auto _ : state) {
        // Dropping the cached table each pass makes every build pay for fwdtab_load, and old is
        // null.
        routing_reset(); // as after an edit of FORWARD.VRD
        routing.fwdq = build_fwdq("N1XYZ", std::move(routing.fwdq), true);
        benchmark::DoNotOptimize(routing.fwdq->count);
    }
    state.counters["queued"] = routing.fwdq->count;
}
BENCHMARK(BM_build_fwdq_table_reloaded)->Unit(benchmark::kMillisecond);

} // namespace
