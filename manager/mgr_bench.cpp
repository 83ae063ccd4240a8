// The manager's L on 100,000 records: the command typed, its first page of
// 23 lines drawn on the whole screen, Q at the pause.
#include "console/layout.h"
#include "core/state.h"
#include "manager/mgr.h"
#include "platform/keyboard.h"
#include "program/reset.h"
#include "store/msdir.h"
#include "store/store_state.h"
#include "store/test_dir_image.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int32_t records = 100000;

void mgr_l_first_page(benchmark::State& state) {
    const auto home = std::filesystem::current_path();
    // A random suffix gives each run its own directory under the shared temp path; it is created
    // fresh and removed at the end.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hfmbx-mgr-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "MESSAGES");
    // The store opens relative paths such as MESSAGES/MSDIR.VRD, so the working directory is moved
    // into the scratch directory and moved back before that directory is removed.
    std::filesystem::current_path(dir);
    // Each record i is a pending private message numbered i, to N1XYZ from N0CALL, so the L
    // listing has 100,000 lines to page through.
    const std::string bytes = dir_image(records, records, [](int32_t i) {
        const uint16_t flags = MS_AMTOR | MS_PRIVATE | MS_PENDING;
        mscb m;
        init_mscb(m, flags, i, "N1XYZ", "", "N0CALL", "");
        m.flags = flags;
        m.size = 40;
        return m;
    });
    std::ofstream("MESSAGES/MSDIR.VRD", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    reset_all();
    // A fixed clock keeps any time-dependent text the same on every run.
    core.now = 1700000000;
    console_reset();
    screen_setup();
    open_mcf();
    fake_keyboard kb;
    kbd_install(&kb);
    for (auto _ : state) {
        // The key is queued before the command is typed because Enter runs the whole listing
        // inside mgr_key; the first 23-line pause reads this 'q' and stops.
        kb.push('q'); // ends the list at its first pause
        for (const char* c = "L\n"; *c; ++c) mgr_key(*c);
        // A key still queued means the listing never paused, so the timing would not be a first
        // page.
        if (!kb.keys.empty()) state.SkipWithError("the list did not pause");
    }
    // The keyboard is uninstalled before the local fake_keyboard goes out of scope.
    kbd_install(nullptr);
    store_reset();
    console_reset();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}
BENCHMARK(mgr_l_first_page)->Unit(benchmark::kMillisecond);

} // namespace
