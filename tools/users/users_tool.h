// The user-register tool's work, apart from its command line so that tests
// can run it: lists the users of a station with their flags and last login,
// sets and clears UF_PRIV, UF_BBS, UF_BARRED (and UF_EXPERT), adds and
// removes a user.
//
// It runs only while no mailbox runs in the station directory: it takes the
// station's lock (HFMBX.LCK) for the time it works and refuses when another
// program holds it. A change is made on a copy of USERS.VRD in a scratch
// folder of the station, through the mailbox's register code, which writes
// the copy sorted and synced; the copy then replaces USERS.VRD by a rename,
// so a crash at any moment leaves the old register or the new one whole.
#pragma once
#include <string>
#include <vector>

// Exit statuses of the tool.
enum users_tool_status {
    UT_OK = 0,
    UT_USAGE = 2,      // a command line it does not understand
    UT_REFUSED = 3,    // a call the register cannot hold, unknown or known user
    UT_LOCKED = 4,     // a mailbox (or another tool) holds the station
    UT_NO_STATION = 5, // no ORBE.CNF or TARN.CNF: not a station directory
    UT_FAILED = 6,     // a file that could not be read or written
};

// Runs one command (args without the program name and directory option) in
// the station directory `dir`; what it has to say goes to `out` and `err`.
int users_tool(const std::string& dir, const std::vector<std::string>& args, std::string& out,
               std::string& err);

// Where passwd takes the password from: the terminal without echo, or
// standard input (tests install their own).
extern bool (*users_tool_password)(const char* prompt, std::string& out, std::string& why);

// The usage text.
const char* users_tool_usage();
