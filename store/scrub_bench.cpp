// The nightly scrub of 100,000 records of which 10,000 are archived (each
// with a text file that gets its note and moves to ARCHIVE), with the syncs
// of the new directory, its folder and the archive. The station is built
// afresh before each run, outside the timing.
#include "core/state.h"
#include "program/reset.h"
#include "store/msdir.h"
#include "store/scrub.h"
#include "store/store_state.h"
#include "store/test_dir_image.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int32_t records = 100000;
constexpr int32_t every_archived = 10; // 10,000 of them

void build_station(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "MESSAGES");
    std::filesystem::create_directories(dir / "ARCHIVE");
    std::filesystem::current_path(dir);
    const std::string bytes = dir_image(records, records, [](int32_t i) {
        const bool gone = i % every_archived == 0;
        const uint16_t flags =
            MS_AMTOR | MS_PRIVATE | (gone ? MS_CANCELLED | MS_PENDING : MS_STATIC);
        mscb m;
        init_mscb(m, flags, i, "N1XYZ", "W1AW.CT", "N0CALL", "");
        m.flags = flags;
        m.size = 40;
        if (gone)
            std::ofstream("MESSAGES/" + std::to_string(i), std::ios::binary)
                << "Subject\r\nA message of a few words.\r\n";
        return m;
    });
    std::ofstream("MESSAGES/MSDIR.VRD", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    reset_all();
    core.now = 1700000000;
    open_mcf();
}

void scrub_100000(benchmark::State& state) {
    const auto home = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hfmbx-scrub-bench-" + std::to_string(std::random_device{}()));
    for (auto _ : state) {
        state.PauseTiming();
        build_station(dir);
        state.ResumeTiming();
        scrub_result r = scrubup_mscf();
        if (r.kept != records - records / every_archived || r.dropped != records / every_archived)
            state.SkipWithError("scrub kept or dropped the wrong records");
    }
    store_reset();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}
BENCHMARK(scrub_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
