// The program around a controller model, shared by escemu and wordemu: the
// pseudo-terminal that the mailbox opens as its serial port, the options, and
// the operator's and the script's lines.
//
// Options: --link PATH (a symbolic link to the device), --path-file FILE (the
// device's name written there), --script FILE (lines run before standard
// input), --call, --selcal, --aab (the remote station), --speed MS (air time
// of one character), --trace (every byte both ways), --exit-at-eof (end when
// the script and standard input are used up). Exit status 1 when an /expect
// failed.
//
// Operator and script lines: text for the remote station, the air commands of
// air.h, and /wait SECS, /expect TEXT [SECS] (waits until the mailbox has put
// TEXT on the air; capitals and small letters match each other, as the air
// carries capitals), /silent on|off, /trace on|off, /status, /help, /quit.
// Output: "MBX: " lines for what the mailbox put on the air, "[emu] " lines
// for events on the link and in the controller.
#pragma once
#include "air.h"

#include <cstdint>
#include <string>

struct unit {
    air_link air;
    std::string out;     // bytes for the mailbox, taken by the runner
    bool silent = false; // answers nothing and ignores what it is sent

    virtual ~unit() = default;
    virtual const char* name() const = 0;  // the program's name
    virtual const char* title() const = 0; // what it plays, for the banner
    virtual void from_host(uint8_t b) = 0;
    virtual void tick(int64_t ms) = 0; // moves the air, hands on what was heard
    virtual std::string state_text() const = 0;
};

int run_emulator(int argc, char** argv, unit& u);
