// The nightly scrub of 100,000 and of 1,000,000 records of which one in ten
// is archived (each with a text file that gets its note and moves to
// ARCHIVE), with the syncs of the new directory, its folder and the archive;
// against copying MSDIR.VRD to a new file with the same syncs. The station
// is built afresh before each run, outside the timing.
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
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int32_t every_archived = 10;

void build_station(const std::filesystem::path& dir, int32_t records, bool texts = true) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "MESSAGES");
    std::filesystem::create_directories(dir / "ARCHIVE");
    std::filesystem::current_path(dir);
    const std::string bytes = dir_image(records, records, [texts](int32_t i) {
        const bool gone = i % every_archived == 0;
        const uint16_t flags =
            MS_AMTOR | MS_PRIVATE | (gone ? MS_CANCELLED | MS_PENDING : MS_STATIC);
        mscb m;
        init_mscb(m, flags, i, "N1XYZ", "W1AW.CT", "N0CALL", "");
        m.flags = flags;
        m.size = 40;
        if (gone && texts)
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

std::filesystem::path scratch() {
    return std::filesystem::temp_directory_path() /
           ("hfmbx-scrub-bench-" + std::to_string(std::random_device{}()));
}

void scrub(benchmark::State& state) {
    const int32_t records = static_cast<int32_t>(state.range(0));
    const auto home = std::filesystem::current_path();
    const auto dir = scratch();
    for (auto _ : state) {
        state.PauseTiming();
        build_station(dir, records, state.range(1) != 0);
        state.ResumeTiming();
        scrub_result r = scrubup_mscf();
        if (r.kept != records - records / every_archived || r.dropped != records / every_archived)
            state.SkipWithError("scrub kept or dropped the wrong records");
    }
    store_reset();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}
// Second argument 1: every dropped record has its text to archive; 0: the
// texts are gone already (the directory's own work alone).
BENCHMARK(scrub)
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The floor: MSDIR.VRD copied in 64 KB blocks to a new file, the file
// synced, renamed over a second name, the folder synced.
void copy_with_syncs(benchmark::State& state) {
    const int32_t records = static_cast<int32_t>(state.range(0));
    const auto home = std::filesystem::current_path();
    const auto dir = scratch();
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        build_station(dir, records);
        store_reset();
        state.ResumeTiming();
        const int in = ::open("MESSAGES/MSDIR.VRD", O_RDONLY);
        const int out = ::open("MESSAGES/COPY.VRD", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t got;
        while ((got = ::read(in, buf.data(), buf.size())) > 0)
            if (::write(out, buf.data(), static_cast<size_t>(got)) != got)
                state.SkipWithError("write");
        ::fsync(out);
        ::close(out);
        ::close(in);
        ::rename("MESSAGES/COPY.VRD", "MESSAGES/COPY2.VRD");
        const int d = ::open("MESSAGES", O_RDONLY | O_DIRECTORY);
        ::fsync(d);
        ::close(d);
    }
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}
BENCHMARK(copy_with_syncs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
