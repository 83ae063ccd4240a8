// A model test of the whole session: random sequences of what can happen
// to a station (a caller's lines, the operator's keys, links that come, go
// and come back within a second, the controller's status, time passing and
// the clock set), run through the main loop on a scratch station, with the
// invariants of who is on the link checked after every step. A failing
// sequence is shrunk to a short replay that prints step by step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The station a sequence runs on, drawn from its seed.
struct model_station {
    bool mars = false;         // the message-center personality
    bool autoregister = false; // AUTOREGISTER=1
    bool privcall = false;     // PRIVCALL=W4PVC
    bool autolog_off = false;  // AUTOLOG=0
};

enum model_step_kind : uint8_t {
    MK_LINE,    // a caller's line
    MK_KEYS,    // operator keys
    MK_LINK_UP, // a station links
    MK_LOST,    // the link is lost
    MK_RELINK,  // lost and a new link within the same second
    MK_STATUS,  // the controller reports a link status and the turn
    MK_WAIT,    // seconds pass through the main loop
    MK_CLOCK,   // the clock is set by `value` seconds
};

struct model_step {
    model_step_kind kind = MK_WAIT;
    std::string text;           // the line; the keys' label
    std::vector<uint16_t> keys; // MK_KEYS
    int64_t value = 0;          // seconds; status; the turn in `flag`
    int flag = 0;
    int mark = 0; // the message marker in the line (0: none)
};

// Steps after which the station was in a state worth reaching, and what
// went on the air: the model's reach.
struct model_counts {
    uint64_t logged_in = 0, privileged = 0, in_text = 0, forwarding = 0, local_link = 0;
    uint64_t filed = 0;   // "Filed" acknowledgements
    uint64_t markers = 0; // message texts and subjects sent
};

struct model_result {
    bool failed = false;
    size_t failed_at = 0; // the step after which an invariant broke
    std::string what;     // the invariant, with the facts
    size_t steps = 0;     // steps run
    int64_t longest_pass_ms = 0;
    model_counts counts;
};

// The station of a seed.
model_station model_station_of(uint64_t seed);
// Runs `count` random steps of `seed`; the steps taken go to `taken`.
model_result model_run(uint64_t seed, size_t count, std::vector<model_step>& taken);
// Replays `steps` on the station of `seed`.
model_result model_replay(uint64_t seed, const std::vector<model_step>& steps);
// Steps dropped while the replay still fails with the same invariant.
std::vector<model_step> model_shrink(uint64_t seed, std::vector<model_step> steps,
                                     const std::string& what);
// Readable replay: the station, the steps numbered, the failure.
std::string model_describe(uint64_t seed, const std::vector<model_step>& steps,
                           const model_result& r);
// One step as text, and back: a replay as printed (numbered lines, a
// station line and a failure line are skipped) gives its steps again.
std::string model_step_text(const model_step& s);
std::vector<model_step> model_parse(const std::string& replay);
// The keys of a label: Tab, Esc, Enter, F5..F10, a single character, or
// 'text' typed, separated by blanks.
std::vector<uint16_t> model_keys(const std::string& label);
// The message marker in a text (ZQnnnX in a message text, ZSnnnX in a
// subject): nnn, or 0.
int model_mark(const std::string& text);
