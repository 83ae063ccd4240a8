// The message store on a directory of 100,000 records: a lookup by number,
// the backwards walk that lists the newest 20, full searches forwards and
// backwards, against reading the same file in order (the floor for any
// full scan) and against a scan with one seek and one 128-byte read per record.
#include "core/state.h"
#include "store/dir_io.h"
#include "store/find.h"
#include "store/msdir.h"
#include "store/store_state.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t records = 100000;

// A station directory with the store open, made once for all benchmarks.
struct big_store {
    std::filesystem::path dir;
    big_store() {
        dir = std::filesystem::temp_directory_path() /
              ("hfmbx-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "MESSAGES");
        std::filesystem::current_path(dir);
        core.now = 1700000000;
        std::string bytes;
        bytes.reserve(static_cast<size_t>(records + 1) * MSCB_SIZE);
        auto put = [&bytes](mscb& m, int32_t index) {
            m.dir_pos = index * MSCB_SIZE;
            uint8_t b[MSCB_SIZE];
            mscb_encode(m, b);
            bytes.append(reinterpret_cast<char*>(b), MSCB_SIZE);
        };
        mscb h;
        init_mscb(h, 0, records, "", "", "", "");
        put(h, 0);
        const char* calls[] = {"N1XYZ", "K9AAA", "W1AW", "N0CALL", "DL1ABC", "G3XYZ"};
        for (int32_t i = 1; i <= records; ++i) {
            mscb m;
            uint16_t type = i % 5 == 0 ? MS_BULLETIN : i % 17 == 0 ? MS_TRAFFIC : MS_PRIVATE;
            uint16_t status = i % 3 == 0 ? MS_FORWARDED : i % 11 == 0 ? MS_STATIC : MS_PENDING;
            init_mscb(m, static_cast<uint16_t>(MS_AMTOR | type | status), i, calls[i % 6],
                      "N0CALL.#NENG.CT", calls[(i + 1) % 6], "");
            m.flags = static_cast<uint16_t>(MS_AMTOR | type | status);
            m.size = 1000;
            put(m, i);
        }
        std::ofstream("MESSAGES/MSDIR.VRD", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        open_mcf();
    }
    ~big_store() {
        store_reset();
        std::filesystem::remove_all(dir);
    }
};

big_store& the_store() {
    static big_store s;
    return s;
}

void lookup_by_number(benchmark::State& state) {
    the_store();
    std::mt19937 rng(1);
    std::uniform_int_distribution<int32_t> pick(1, records);
    for (auto _ : state) {
        int32_t n = pick(rng);
        mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
        if (!m || m->number != n) state.SkipWithError("lookup failed");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(lookup_by_number);

// The same lookup when the numbers cannot be trusted to be in order: a walk
// from record 1 (on average half the file).
void lookup_by_number_walk(benchmark::State& state) {
    the_store();
    std::mt19937 rng(1);
    std::uniform_int_distribution<int32_t> pick(1, records);
    for (auto _ : state) {
        store.sorted = false;
        int32_t n = pick(rng);
        mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
        if (!m || m->number != n) state.SkipWithError("lookup failed");
    }
    store.sorted = true;
}
BENCHMARK(lookup_by_number_walk)->Unit(benchmark::kMicrosecond);

void newest_20(benchmark::State& state) {
    the_store();
    for (auto _ : state) {
        dir_cache_drop(); // every list starts cold, as after other work
        int n = 0;
        for (mscb* m = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, true); m && n < 20;
             m = find_mscb(0, 0, 0, nullptr, true))
            ++n;
        if (n != 20) state.SkipWithError("list too short");
    }
}
BENCHMARK(newest_20);

void full_search(benchmark::State& state) {
    the_store();
    bool backwards = state.range(0) != 0;
    for (auto _ : state) {
        // A text that no record has: every record is read and tested.
        mscb* m = find_mscb(FM_TO | FM_CANCELLED, 0xFFFF, 0, "NOBODY", backwards);
        if (m) state.SkipWithError("found");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records) * MSCB_SIZE);
}
BENCHMARK(full_search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A full search whose filter passes every record by its flags and then
// compares a text: the usual list of one user's mail.
void full_search_by_to(benchmark::State& state) {
    the_store();
    for (auto _ : state) {
        int n = 0;
        for (mscb* m = find_mscb(FM_TO, 0xFFFF, 0, "N1XYZ", false); m;
             m = find_mscb(0, 0, 0, nullptr, false))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records) * MSCB_SIZE);
}
BENCHMARK(full_search_by_to)->Unit(benchmark::kMillisecond);

// The floor: the same file read in order in 64 KB blocks through the same stream.
void sequential_read(benchmark::State& state) {
    the_store();
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        std::fseek(store.mcf, 0, SEEK_SET);
        size_t total = 0, got;
        while ((got = std::fread(buf.data(), 1, buf.size(), store.mcf)) > 0) total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records + 1) * MSCB_SIZE);
}
BENCHMARK(sequential_read)->Unit(benchmark::kMillisecond);

// The scan as a seek and a 128-byte read per record.
void record_by_record_read(benchmark::State& state) {
    the_store();
    uint8_t rec[MSCB_SIZE];
    for (auto _ : state) {
        for (int32_t i = 1; i <= records; ++i) {
            std::fseek(store.mcf, static_cast<long>(i) * MSCB_SIZE, SEEK_SET);
            if (std::fread(rec, 1, MSCB_SIZE, store.mcf) != MSCB_SIZE) break;
        }
        benchmark::DoNotOptimize(rec);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records) * MSCB_SIZE);
}
BENCHMARK(record_by_record_read)->Unit(benchmark::kMillisecond);

// Opening the directory checks every record once (order, highest number).
void open_directory(benchmark::State& state) {
    the_store();
    for (auto _ : state) benchmark::DoNotOptimize(open_mcf());
}
BENCHMARK(open_directory)->Unit(benchmark::kMillisecond);

} // namespace
