// The pseudo-terminal an emulator plays its controller on: the mailbox opens
// the slave side as its serial port, the emulator reads and writes the
// master. The slave is held open and raw all the while, so that the line
// discipline neither echoes nor hangs up while the mailbox has it closed.
#pragma once
#include <cstddef>
#include <string>

struct emu_pty {
    int master = -1;
    int slave = -1;        // held open; -1 when it would not open
    std::string dev;       // the slave's name
    std::string shown;     // what the mailbox is to open: the link, else dev
    std::string link_path; // --link: a symbolic link to dev, removed at the end

    // Opens the pair, makes `link` (when not empty) point at the slave and
    // writes what the mailbox is to open into `path_file` (when not empty).
    // False, with the reason on standard error after "<program>: ", when the
    // pair or the link cannot be made.
    bool open(const char* program, const std::string& link, const std::string& path_file);
    // Tells the operator on standard output where the mailbox finds the
    // controller: "<program>: <title> on <dev> (AMTDEV=<shown>); remote
    // station <call> <selcal>; /help for commands".
    void announce(const char* program, const char* title, const std::string& call,
                  const std::string& selcal) const;
    // Writes as much of `out` as the master takes now, and drops that from it.
    void write_out(std::string& out);
    // Reads what the mailbox wrote, at most `size` bytes; as read(2).
    long read_in(void* buf, size_t size);
    // Removes the link and closes both sides.
    void close();
};
