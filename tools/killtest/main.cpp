// killtest: kills hfmbx-pk232 at random moments while callers and a partner
// work with it and checks its store after every start (kill), runs caller
// sessions back to back and measures memory, descriptors and idle CPU
// (soak), or checks a station directory's MSDIR.VRD and USERS.VRD (check).
//
//   killtest kill [--kills N] [--seed S] [--rate R] [--gap MS] [--build DIR] [--work DIR] [-v]
//   killtest soak [--sessions N] [--seed S] [--rate R] [--idle SECS] [--build DIR] [--work DIR]
//   [-v] killtest check DIR
#include "kill_run.h"
#include "soak_run.h"
#include "store_check.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fputs("usage: killtest kill [--kills N] [--seed S] [--rate R] [--gap MS] [--build DIR]\n"
               "                     [--work DIR] [-v]\n"
               "       killtest soak [--sessions N] [--seed S] [--rate R] [--idle SECS]\n"
               "                     [--build DIR] [--work DIR] [-v]\n"
               "       killtest check DIR\n",
               stderr);
    return 2;
}

// The build folder: the one this program was built in (tools/killtest/..).
std::string own_build() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    for (int i = 0; i < 3; ++i) p = p.substr(0, p.find_last_of('/'));
    return p;
}

int remove_one(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

std::string scratch() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string t = std::string(base) + "/killtest-XXXXXX";
    return ::mkdtemp(t.data()) ? t : "";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    if (mode == "check") {
        if (argc != 3) return usage();
        store_figures f;
        const auto bad = check_store(argv[2], {}, {}, f);
        std::printf("%d records (%d cancelled), header %d, %d users, torn tails %lld/%lld bytes\n",
                    f.records, f.cancelled, f.header, f.users, static_cast<long long>(f.torn_dir),
                    static_cast<long long>(f.torn_users));
        for (const std::string& l : bad) std::printf("BROKEN: %s\n", l.c_str());
        return bad.empty() ? 0 : 1;
    }
    if (mode != "kill" && mode != "soak") return usage();
    kill_options k;
    soak_options s;
    k.build = s.build = own_build();
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-v") {
            k.verbose = s.verbose = true;
            continue;
        }
        if (a == "--any-bytes") {
            s.any_bytes = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const char* v = argv[++i];
        if (a == "--kills")
            k.kills = std::atoi(v);
        else if (a == "--sessions")
            s.sessions = std::atoi(v);
        else if (a == "--seed")
            k.seed = s.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--rate")
            k.rate = s.rate = std::atoi(v);
        else if (a == "--gap")
            k.max_gap_ms = std::atoi(v);
        else if (a == "--idle")
            s.idle_seconds = std::atoi(v);
        else if (a == "--build")
            k.build = s.build = v;
        else if (a == "--work")
            k.work = s.work = v;
        else
            return usage();
    }
    // A scratch folder of its own goes when the run held; one named is kept.
    const bool own = k.work.empty();
    if (own) k.work = s.work = scratch();
    std::printf("killtest %s: stations in %s, programs from %s\n", mode.c_str(), k.work.c_str(),
                k.build.c_str());
    std::fflush(stdout);
    const int status = mode == "kill" ? kill_run(k) : soak_run(s);
    if (own && status == 0) ::nftw(k.work.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    return status;
}
