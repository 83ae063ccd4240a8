// The pseudo-terminal, options and operator loop of escemu and wordemu (see
// runner.h).
#include "runner.h"

#include "emu_pty.h"
#include "main_loop.h"
#include "operator_lines.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct options {
    std::string link_path, path_file, script;
    bool exit_at_eof = false, trace = false;
};

// Only the two flags take no value. Any other option given last without its value fails, as does
// any unknown word. --speed below zero, or not a number, becomes 0.
bool parse(int argc, char** argv, unit& u, options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        // This advances i past the value it consumes.
        auto value = [&] { return std::string(argv[++i]); };
        if (a == "--exit-at-eof")
            o.exit_at_eof = true;
        else if (a == "--trace")
            o.trace = true;
        else if (!has_value)
            return false;
        else if (a == "--link")
            o.link_path = value();
        else if (a == "--path-file")
            o.path_file = value();
        else if (a == "--script")
            o.script = value();
        else if (a == "--call")
            u.air.remote_call = upper(value());
        else if (a == "--selcal")
            u.air.remote_selcal = upper(value());
        else if (a == "--aab")
            u.air.remote_aab = value();
        else if (a == "--speed")
            u.air.char_ms = std::max(0, std::atoi(value().c_str()));
        else
            return false;
    }
    return true;
}

} // namespace

// Returns 2 on bad options. Returns 1 when the device or script cannot be opened, when an /expect
// failed, or when the loop ended on its own. Otherwise returns 0.
int run_emulator(int argc, char** argv, unit& u) {
    options o;
    if (!parse(argc, argv, u, o)) {
        std::fprintf(stderr,
                     "usage: %s [--link PATH] [--path-file FILE] [--script FILE]\n"
                     "       [--call CALL] [--selcal SELCAL] [--aab TEXT] [--speed MS] [--trace]\n"
                     "       [--exit-at-eof]\n",
                     u.name());
        return 2;
    }
    catch_stop_signals();
    emu_pty pty;
    if (!pty.open(u.name(), o.link_path, o.path_file)) return 1;
    pty.announce(u.name(), u.title(), u.air.remote_call, u.air.remote_selcal);

    operator_lines lines;
    if (!o.script.empty() && !lines.open_script(u.name(), o.script)) return 1;
    bool quit = false, trace = o.trace;
    const char* gone = nullptr; // why the emulator ends on its own
    std::string got;

    // The first word picks the command, regardless of case, and the rest is trimmed. Any other
    // line goes to air.command, and only what it refuses is logged as unknown.
    auto run_line = [&](const std::string& l) {
        size_t sp = l.find(' ');
        std::string word = upper(l.substr(0, sp));
        std::string rest = sp == std::string::npos ? "" : trim(l.substr(sp + 1));
        if (word == "/QUIT") {
            quit = true;
        } else if (word == "/WAIT") {
            lines.wait(rest.c_str());
        } else if (word == "/EXPECT") {
            lines.expect(rest);
        } else if (word == "/SILENT") {
            // Any argument except OFF, including none, switches it on.
            u.silent = upper(rest) != "OFF";
            u.air.note(u.silent ? "controller silent" : "controller answers again");
        } else if (word == "/TRACE") {
            trace = upper(rest) != "OFF";
        } else if (word == "/STATUS") {
            u.air.note(u.state_text() + "; air: " + u.air.state_text());
        } else if (word == "/HELP" || word == "/?") {
            u.air.log.push_back(u.air.help() +
                                "\n/silent on|off         the controller stops answering"
                                "\n/trace on|off          log every byte both ways"
                                "\n/status  /wait SECS  /expect TEXT [SECS]  /quit");
        } else if (!u.air.command(l)) {
            u.air.note("unknown command " + l + " (/help)");
        }
    };

    // Each pass moves the air to now, checks pending /expects against what the mailbox sent and
    // runs the lines that are due. It then prints the log, writes the controller's bytes and waits
    // for input.
    while (!stop_requested() && !quit) {
        int64_t t = mono_ms();
        u.tick(t);
        lines.check(t, u.air.sent_text, true); // case-blind: the air carries capitals
        lines.run(run_line, quit);
        // The quit takes effect only after this pass's output and input are handled.
        if (o.exit_at_eof && lines.used_up()) quit = true;

        if (trace && !u.out.empty()) u.air.note("to mailbox: " + visible(u.out));
        // The log first: a reader that has the mailbox's answer has its log lines.
        operator_lines::print(u.air.log);
        pty.write_out(u.out);

        // A false result ends the loop; if gone is set, the exit status becomes 1.
        if (!wait_input(pty, lines, 10, got, gone)) break;
        if (!got.empty() && trace) u.air.note("from mailbox: " + visible(got));
        // These bytes are fed after this pass's tick, so their effects reach the air on the next
        // pass.
        for (char c : got) u.from_host(static_cast<uint8_t>(c));
    }
    // This prints the log lines of the last pass before the device closes.
    operator_lines::print(u.air.log);
    pty.close();
    if (gone) std::fprintf(stderr, "%s: %s: ending\n", u.name(), gone);
    return lines.failed() || gone ? 1 : 0;
}
