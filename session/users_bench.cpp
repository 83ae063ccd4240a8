// The user register with 10,000 and with 100,000 users (the argument):
// opening it (index built and sorted) and looking users up.
#include "session/users.h"

#include "core/settings.h"
#include "core/state.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// big_register fills a fresh scratch directory with USERS.VRD holding `user_total` encoded records
// and keeps each call in `calls`, so the lookups below can pick known users; the destructor
// restores the working directory and deletes the scratch one.
struct big_register {
    fs::path home, dir;
    std::vector<std::string> calls;
    explicit big_register(int user_total) {
        home = fs::current_path();
        dir = fs::temp_directory_path() / "hfmbx-bench-users";
        // The directory is emptied first, so records left by an earlier run never add to the
        // count. The register is opened by relative name, which is why the working directory moves
        // into it.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        settings_reset();
        core_reset();
        std::ofstream f("USERS.VRD", std::ios::binary);
        unsigned char raw[USER_REC_SIZE];
        // Calls in no particular order, as stations first logged in.
        for (int i = 0; i < user_total; ++i) {
            // 7919 is prime and divides neither 10,000 nor 100,000, so i times 7919 modulo the
            // total visits every k from 0 to total-1 exactly once. For example, with 10,000 users,
            // i=1 gives k=7919 and i=2 gives 15838 % 10000 = 5838.
            int k = static_cast<int>((i * 7919LL) % user_total);
            // Six characters, one call for each k below 676,000.
            char call[USER_CALL_SIZE];
            // For k=7919: 7919/1000/26 = 0 gives 'A', 7 % 26 gives 'H', 7919 % 26 = 15 gives 'P',
            // and the digits are 919, so the call is "AHP919".
            std::snprintf(call, sizeof call, "%c%c%c%03d", 'A' + k / 1000 / 26 % 26,
                          'A' + k / 1000 % 26, 'A' + k % 26, k % 1000);
            user_rec r;
            std::snprintf(r.call, sizeof r.call, "%s", call);
            // Each record gets a different login time, rising in file order.
            r.last_login = 600000000 + i;
            user_encode(r, raw);
            // Records go out in generation order, not sorted, so every user_open has to build and
            // sort its index.
            f.write(reinterpret_cast<char*>(raw), USER_REC_SIZE);
            calls.emplace_back(call);
        }
    }
    // The register is dropped before the directory holding its file is removed.
    ~big_register() {
        users_reset();
        fs::current_path(home);
        fs::remove_all(dir);
    }
};

// Every benchmark that applies this runs once with 10,000 users and once with 100,000.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000);
}

void BM_user_open(benchmark::State& state) {
    // The file is built once per size, outside the timed loop. Each iteration times a full open
    // and close.
    big_register reg(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        user_open();
        benchmark::DoNotOptimize(user_count());
        user_close(); // nothing changed: no rewrite
    }
}
BENCHMARK(BM_user_open)->Apply(sizes)->Unit(benchmark::kMicrosecond);

void BM_find_user(benchmark::State& state) {
    // The register is opened once here, so only the lookups are timed.
    big_register reg(static_cast<int>(state.range(0)));
    user_open();
    size_t i = 0;
    // find_user takes a writable buffer and may cut the call in it, so each lookup gets a fresh
    // copy.
    char call[16];
    for (auto _ : state) {
        std::snprintf(call, sizeof call, "%s", reg.calls[i].c_str());
        // The index steps by 7 and wraps at the count, so consecutive lookups hit calls far apart
        // in the file.
        i = (i + 7) % reg.calls.size();
        benchmark::DoNotOptimize(find_user(call, nullptr));
    }
}
BENCHMARK(BM_find_user)->Apply(sizes);

void BM_find_user_unknown(benchmark::State& state) {
    big_register reg(static_cast<int>(state.range(0)));
    user_open();
    char call[16];
    for (auto _ : state) {
        // Generated calls are three letters then three digits, so "ZZ9ZZZ" never matches and this
        // times the miss path. It is recopied each time because the lookup may cut the buffer.
        std::snprintf(call, sizeof call, "ZZ9ZZZ");
        benchmark::DoNotOptimize(find_user(call, nullptr));
    }
}
BENCHMARK(BM_find_user_unknown)->Apply(sizes);

} // namespace
