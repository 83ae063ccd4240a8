// pk232emu: plays a PK-232 in host mode on a pseudo-terminal, with a remote
// AMTOR station at the other end of a simulated link. Prints the device to
// give the mailbox as AMTDEV; then reads operator or script lines from
// standard input (and first from --script FILE). With --air PATH it shares
// one channel with a second pk232emu given the same path. See README.md.
#include "air_wire.h"
#include "emu.h"

#include "emu_pty.h"
#include "main_loop.h"
#include "operator_lines.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void usage() {
    std::fputs(
        "usage: pk232emu [--link PATH] [--path-file FILE] [--script FILE] [--host]\n"
        "                [--call CALL] [--selcal SELCAL] [--aab TEXT] [--speed MS] [--frames]\n"
        "                [--exit-at-eof] [--air PATH]\n",
        stderr);
}

} // namespace

int main(int argc, char** argv) {
    emu e;
    std::string link_path, path_file, script, air_path;
    bool exit_at_eof = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link")
            link_path = value();
        else if (a == "--path-file")
            path_file = value();
        else if (a == "--script")
            script = value();
        else if (a == "--host")
            e.host = true;
        else if (a == "--call")
            e.remote_call = value();
        else if (a == "--selcal")
            e.remote_selcal = value();
        else if (a == "--aab")
            e.command("/aab " + value());
        else if (a == "--speed")
            e.char_ms = std::atoi(value().c_str());
        else if (a == "--frames")
            e.log_frames = true;
        else if (a == "--air")
            air_path = value();
        else if (a == "--exit-at-eof")
            exit_at_eof = true;
        else {
            usage();
            return 2;
        }
    }

    catch_stop_signals();
    emu_pty pty;
    if (!pty.open("pk232emu", link_path, path_file)) return 1;
    pty.announce("pk232emu", "PK-232", e.remote_call, e.remote_selcal);

    air_wire wire;
    if (!air_path.empty() && !wire.open(air_path)) return 1;

    operator_lines lines;
    if (!script.empty() && !lines.open_script("pk232emu", script)) return 1;
    bool quit = false;
    const char* gone = nullptr; // why the emulator ends on its own
    std::string got;

    // One operator or script line.
    auto run_line = [&](const std::string& l) {
        if (l == "/quit") {
            quit = true;
        } else if (l.rfind("/wait", 0) == 0) {
            lines.wait(l.c_str() + 5);
        } else if (l.rfind("/expect ", 0) == 0) {
            lines.expect(l.substr(8));
        } else {
            e.command(l);
        }
    };

    while (!stop_requested() && !quit) {
        int64_t t = mono_ms();
        e.tick(t);
        lines.check(t, e.sent_text, false); // case counts: text goes on the air as sent
        lines.run(run_line, quit);
        if (exit_at_eof && lines.used_up()) quit = true;

        if (!air_path.empty()) {
            std::vector<std::string> events;
            bool was = wire.joined();
            if (!wire.step(t, e.air_out, events)) e.air_lost();
            if (wire.joined() != was)
                e.log.push_back(wire.joined() ? "[emu] air: the other emulator joined the channel"
                                              : "[emu] air: the other emulator went away");
            e.air_joined = wire.joined();
            for (const std::string& ev : events) e.from_air(ev);
        }
        // The log first: a reader that has the mailbox's answer has its log lines.
        operator_lines::print(e.log);
        pty.write_out(e.out);

        if (!wait_input(pty, lines, 20, got, gone)) break;
        for (char c : got) e.from_host(static_cast<uint8_t>(c));
    }
    wire.close();
    pty.close();
    if (gone) std::fprintf(stderr, "pk232emu: %s: ending\n", gone);
    return lines.failed() || gone ? 1 : 0;
}
