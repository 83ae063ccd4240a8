// The lock on a station directory: the running mailbox holds an flock on
// HFMBX.LCK (its process number written inside), so that a second mailbox
// and the operator's tools that change the station's files refuse to run
// beside it. The lock goes with the process: a crash or kill frees it, and
// it is not inherited by programs the mailbox starts (close-on-exec). A
// restart hands it on to the new copy of the program (the descriptor kept
// open across the exec, its number in the environment), so no tool can take
// the station in between.
#pragma once

constexpr const char* station_lock_file = "HFMBX.LCK";

enum lock_result { LOCK_TAKEN, LOCK_HELD, LOCK_FAILED };

// Takes the lock of the station in the current directory for the life of the
// process (a lock already held by this process is given up first). LOCK_HELD
// when another process holds it; then `holder` gets its process number (0
// when unknown). LOCK_FAILED when the lock file cannot be opened.
lock_result station_lock(long* holder = nullptr);
// Before a restart (true): the lock's descriptor survives the exec and the
// new copy finds it; after an exec that failed (false): as before.
void station_lock_pass_on(bool on);
// Gives the lock up (the end of a tool; tests).
void station_unlock();
