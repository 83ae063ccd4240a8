// Fault sweeps: an operation that changes the station's files is run on a
// disk that fails its k-th write, sync, rename, link or remove (with EIO,
// with ENOSPC, with a disk that stays full from that call on, and with one
// that dies there: every later call of every kind fails), for every
// k until the operation runs clean. After each run the station starts afresh
// (recover_mcf, open_mcf, user_open) and must hold: every message that was to
// stay listed, readable, of the size its record says; no number on two
// records or issued again; MSDIR.VRD and USERS.VRD whole records; every user
// still registered. What a row adds (the failure reported, never taken as
// done) it checks itself after the fresh start.
#pragma once
#include "platform/files.h"
#include "store/mscb.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The kinds of call the fake disk fails, and the ways it fails them.
struct fault_kind {
    const char* name;
    int fake_files::*fail;
    int fake_files::*count;
};
extern const fault_kind fault_kinds[5];
struct fault_mode {
    const char* name;
    int error;
    bool and_later;
    bool all_later;
};
extern const fault_mode fault_modes[4];

// `op` with `disk` installed; an err_log or a fatal error ends it as a
// restart would. True when it ended so.
bool run_on(fake_files& disk, const std::function<void()>& op);

// The station before the operation: what a fresh start must find.
struct station_expect {
    std::map<int32_t, std::string> texts; // every message there was, and its text
    std::set<int32_t> kept;               // those that must stay listed
    int32_t last = 0;                     // the last number issued before
    std::vector<std::string> users;       // calls the register must hold
};

// What the fresh start found.
struct station_found {
    std::map<int32_t, mscb> listed; // every record in MSDIR.VRD, cancelled ones too
    bool errlog = false;            // ERRLOG holds a line
};

// The fresh start in the working directory and the checks above. Messages
// the operation filed (numbers above `last`) may be listed, whole.
station_found check_after_restart(const station_expect& e);

// A failure the program restarted for and wrote to ERRLOG (on a disk that
// stays full or died ERRLOG cannot be written: the line goes to the standard
// error).
bool restarted_and_logged(const fake_files& disk, bool restarted, const station_found& found);

// The message texts and flags of every record in MSDIR.VRD as on disk.
std::map<int32_t, mscb> records_on_disk();
std::string file_text(const std::string& name);

// One operation of a sweep.
struct sweep_row {
    std::string name;
    // A fresh station, as before the operation, and what must then hold.
    std::function<station_expect()> build;
    std::function<void()> op;
    // After the fresh start: what the row adds. `disk.failed` 0 is the clean run.
    std::function<void(const fake_files& disk, bool restarted, const station_found& found)> check;
    bool no_links = false; // a file system without hard links
};

// Every failing call of the row, kind by kind and mode by mode, up to and
// including the clean run. Stops at the first failing step (its trace names
// it). Returns the failing steps covered.
int sweep(const sweep_row& row);
