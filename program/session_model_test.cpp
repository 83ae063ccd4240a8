// The session model over many seeds: every step of every sequence keeps who
// is on the link, their rights, private texts and filed messages right. A
// failure prints the shrunk replay and the seed that reruns it:
//   HFMBX_MODEL_SEED=N      one seed, its steps printed
//   HFMBX_MODEL_RUNS=N      N seeds from HFMBX_MODEL_FIRST (default 1); without
//                           it 5000 seeds, or as many as run in a minute
//   HFMBX_MODEL_STEPS=N     steps in a sequence (default 60)
//   HFMBX_MODEL_FAILURES=N  stop after N failing seeds (default 3)
//   HFMBX_MODEL_REPLAY=FILE the steps of a printed replay, on the station of
//                           HFMBX_MODEL_SEED (HFMBX_MODEL_SHOW=1: what was sent)
#include "tests/support/session_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

uint64_t env_number(const char* name, uint64_t otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : otherwise;
}

// The stations go to a memory file system where there is one: the store
// syncs every change, which on a disk paces a sequence at a third of a
// second.
struct memory_tmpdir {
    std::string old;
    bool had = false;
    memory_tmpdir() {
        if (const char* t = std::getenv("TMPDIR")) {
            had = true;
            old = t;
            return;
        }
        if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~memory_tmpdir() {
        if (!had) ::unsetenv("TMPDIR");
    }
};

model_counts total;
int64_t longest_pass_ms = 0;

// Runs a seed; on a failure, the shrunk replay.
std::string run_seed(uint64_t seed, size_t steps, bool show) {
    std::vector<model_step> taken;
    const model_result r = model_run(seed, steps, taken);
    total.logged_in += r.counts.logged_in;
    total.privileged += r.counts.privileged;
    total.in_text += r.counts.in_text;
    total.forwarding += r.counts.forwarding;
    total.local_link += r.counts.local_link;
    total.filed += r.counts.filed;
    total.markers += r.counts.markers;
    longest_pass_ms = std::max(longest_pass_ms, r.longest_pass_ms);
    if (show) std::fprintf(stderr, "%s", model_describe(seed, taken, r).c_str());
    if (!r.failed) return "";
    taken.resize(r.failed_at + 1);
    const std::vector<model_step> small = model_shrink(seed, taken, r.what);
    return model_describe(seed, small, model_replay(seed, small));
}

TEST(session_model, random_sequences_keep_the_invariants) {
    const memory_tmpdir tmp;
    const size_t steps = env_number("HFMBX_MODEL_STEPS", 60);
    if (const char* file = std::getenv("HFMBX_MODEL_REPLAY"); file && *file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const uint64_t seed = env_number("HFMBX_MODEL_SEED", 1);
        const std::vector<model_step> steps = model_parse(text.str());
        const model_result r = model_replay(seed, steps);
        std::fprintf(stderr, "%s", model_describe(seed, steps, r).c_str());
        EXPECT_FALSE(r.failed);
        return;
    }
    if (const char* one = std::getenv("HFMBX_MODEL_SEED"); one && *one) {
        const std::string replay = run_seed(std::strtoull(one, nullptr, 10), steps, true);
        EXPECT_EQ(replay, "");
        return;
    }
    const uint64_t first = env_number("HFMBX_MODEL_FIRST", 1);
    // By default a few thousand sequences, stopped after a minute on a slow
    // or busy machine; HFMBX_MODEL_RUNS runs them all.
    const uint64_t runs = env_number("HFMBX_MODEL_RUNS", 5000);
    const double budget_s = std::getenv("HFMBX_MODEL_RUNS") ? 1e12 : 60;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t most = env_number("HFMBX_MODEL_FAILURES", 3);
    uint64_t failures = 0;
    uint64_t ran = 0;
    for (uint64_t seed = first; seed < first + runs && failures < most; ++seed, ++ran) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
            budget_s)
            break;
        const std::string replay = run_seed(seed, steps, false);
        if (replay.empty()) continue;
        ++failures;
        ADD_FAILURE() << replay;
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(
        stderr,
        "session model: %llu sequences of %zu steps from seed %llu in %.1f s; steps "
        "logged in %llu, privileged %llu, in a text %llu, forwarding %llu, on a local "
        "link %llu; %llu filed, %llu texts sent; longest pass %lld ms\n",
        static_cast<unsigned long long>(ran), steps, static_cast<unsigned long long>(first), s,
        static_cast<unsigned long long>(total.logged_in),
        static_cast<unsigned long long>(total.privileged),
        static_cast<unsigned long long>(total.in_text),
        static_cast<unsigned long long>(total.forwarding),
        static_cast<unsigned long long>(total.local_link),
        static_cast<unsigned long long>(total.filed),
        static_cast<unsigned long long>(total.markers), static_cast<long long>(longest_pass_ms));
}

// Sequences the model found failing, as it printed them, each with the
// station of its seed: they keep passing.
TEST(session_model, replays_of_faults_found) {
    const memory_tmpdir tmp;
    const struct {
        uint64_t seed;
        const char* what;
        const char* replay;
    } cases[] = {
        {105473, "the pass a caller asks for with RFRF ends its login",
         R"(  1. link lost and a new link in the same second
  2. 5 s pass
  3. caller: "LOGIN K5FAR+?"
  4. caller: "LOGIN W1AAA+?"
  5. caller: "RFRF+?"
  6. operator: Tab k
  7. operator: Tab k
  8. caller: "LOGOUT+?")"},
        {225531, "a pass the operator starts before the greeting has the link: no greeting follows",
         R"(  1. operator: 'CANCEL 2+?' Enter
  2. operator: Tab f 'W4PVC' Enter
  3. link up (mailbox sending)
  4. operator: Tab d
  5. 5 s pass
  6. 5 s pass)"},
        {4125022,
         "the pass the operator starts stops the list a privileged login asked for: it does not "
         "go out after the pass to the partner it logs in",
         R"(  1. link up (mailbox sending)
  2. 5 s pass
  3. operator: Tab {
  4. caller: "LOGIN K5FAR+?"
  5. caller: "LOGIN W2PRV"
  6. caller: "YES"
  7. operator: Tab f 'VP2VABC' Enter
  8. operator: Tab d
  9. caller: "L+?")"},
        {2092041, "the same for a partner's own list",
         R"(  1. link up (mailbox sending)
  2. 40 s pass
  3. caller: "LOGIN N1BBS+?"
  4. operator: Tab f 'VP2VAB' Enter
  5. caller: "SP"
  6. operator: Tab d
  7. caller: "L+?")"},
        {4125022,
         "the pass the operator starts ends the login: stopped, it leaves the station at the "
         "login, not at the privileged command level of before",
         R"(  1. link up (caller sending)
  2. 5 s pass
  3. 5 s pass
  4. caller: "LOGIN W2PRV+?"
  5. operator: Tab f 'W1AAA' Enter
  6. operator: Tab d
  7. operator: Esc
  8. operator: Tab k
  9. controller: status IDL, caller sending
  10. caller: "L+?")"},
        {4002,
         "the pass stops a message being read that was not the reader's own (the session stays "
         "at command level for those)",
         R"(  1. link up (caller sending)
  2. 5 s pass
  3. 5 s pass
  4. caller: "N0NEW W2PRV+?"
  5. caller: "Body ZQ011X text"
  6. operator: Tab d
  7. caller: "R 6+?")"},
        {5009438,
         "the YES logs in the call the caller confirms, not the one the operator named meanwhile",
         R"(  1. link up (caller sending)
  2. 5 s pass
  3. 2 s pass
  4. caller: "RH 1+?"
  5. caller: "LOGIN K5FAR+?"
  6. operator: Tab f 'W2PRV' Enter
  7. caller: "YES+?")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<model_step> steps = model_parse(c.replay);
        ASSERT_FALSE(steps.empty());
        const model_result r = model_replay(c.seed, steps);
        EXPECT_FALSE(r.failed) << model_describe(c.seed, steps, r);
    }
}

} // namespace
