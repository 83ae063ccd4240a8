// Fuzz targets: everything the station reads from outside, each as one plain
// function of an input's bytes. The same functions run under libFuzzer
// (fuzz_main.cpp, built by tools/fuzz.sh) and in the test suite, which
// replays every file of the seed corpora in fuzz/corpus/<name>/.
#pragma once
#include <cstddef>
#include <cstdint>

// The configuration file; the first byte chooses ORBE.CNF or TARN.CNF.
int fuzz_config(const uint8_t* data, size_t size);
// FORWARD.VRD, then messages routed through it.
int fuzz_fwdtab(const uint8_t* data, size_t size);
// INTRCPT.VRD applied to filed messages.
int fuzz_intercept(const uint8_t* data, size_t size);
// A message file's R: lines read for the origin fields.
int fuzz_rlines(const uint8_t* data, size_t size);
// MESSAGES/MSDIR.VRD as found on disk: opened, listed, searched, appended to.
int fuzz_msdir(const uint8_t* data, size_t size);
// USERS.VRD as found on disk: opened, searched, added to, rewritten.
int fuzz_users(const uint8_t* data, size_t size);
// Received lines through a whole session from the greeting (see fuzz_session.cpp).
int fuzz_session(const uint8_t* data, size_t size);
// The byte streams of the four controllers.
int fuzz_pk232(const uint8_t* data, size_t size);
int fuzz_pci3000(const uint8_t* data, size_t size);
int fuzz_esc(const uint8_t* data, size_t size);
int fuzz_word(const uint8_t* data, size_t size);

struct fuzz_target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};
extern const fuzz_target fuzz_targets[];
extern const int fuzz_target_count;

// A broken invariant: the text on stderr, then abort() (a finding under
// libFuzzer); the replay test installs a hook that records a failure instead.
void fuzz_fail(const char* what);
extern void (*fuzz_fail_hook)(const char* what);
