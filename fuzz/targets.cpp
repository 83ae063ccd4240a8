// The table of fuzz targets and the report of a broken invariant.
#include "fuzz/targets.h"

#include <cstdio>
#include <cstdlib>

// The replay test runs one case per entry, named by this name, and needs at least one seed file in
// fuzz/corpus/<name>/.
const fuzz_target fuzz_targets[] = {
    {"config", fuzz_config},   {"fwdtab", fuzz_fwdtab}, {"intercept", fuzz_intercept},
    {"rlines", fuzz_rlines},   {"msdir", fuzz_msdir},   {"users", fuzz_users},
    {"session", fuzz_session}, {"pk232", fuzz_pk232},   {"pci3000", fuzz_pci3000},
    {"esc", fuzz_esc},         {"word", fuzz_word},
};
const int fuzz_target_count = sizeof fuzz_targets / sizeof fuzz_targets[0];

void (*fuzz_fail_hook)(const char* what) = nullptr;

void fuzz_fail(const char* what) {
    // With a hook installed, the failure is recorded and the run goes on instead of aborting.
    if (fuzz_fail_hook) return fuzz_fail_hook(what);
    std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
    std::abort();
}
