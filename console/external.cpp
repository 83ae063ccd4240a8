// Running the operator's viewer, editor and update script.
#include "console/external.h"

#include "console/layout.h"
#include "core/fatal.h"
#include "platform/ascii.h"
#include "platform/dosfile.h"
#include "platform/spawn.h"
#include "platform/terminal.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// The words to run for `cmdline`; empty when the program is not there.
std::vector<std::string> command_words(const char* cmdline) {
    std::vector<std::string> words;
    std::istringstream in(cmdline ? cmdline : "");
    // Words are split on whitespace only, so shell signs stay literal; "a;rm" is one argument.
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return {};
    // UPDATE.BAT, in any case, is handed to /bin/sh with its file found regardless of case.
    if (equal_nocase(words[0].c_str(), "UPDATE.BAT"))
        return {"/bin/sh", dos_find_nocase("UPDATE.BAT")};
    std::string prog = find_program(words[0]);
    if (prog.empty()) return {};
    std::vector<std::string> argv{prog};
    for (size_t i = 1; i < words.size(); ++i)
        argv.push_back(words[i][0] == '+' ? words[i] : dos_find_nocase(words[i].c_str()));
    return argv;
}

} // namespace

void run_command(const char* cmdline) {
    std::vector<std::string> argv = command_words(cmdline);
    if (argv.empty()) {
        // The notice names only the first word of the command line.
        std::string what = cmdline ? cmdline : "";
        notice(
            ("Cannot run " + what.substr(0, what.find(' ')) + ": not on PATH nor in this directory")
                .c_str());
        return;
    }
    // The screen is saved and flushed before the terminal is handed over, and both are undone in
    // reverse order once the program returns.
    screen_save();
    term_render();
    term_suspend();
    spawn_get().run(argv);
    term_resume();
    screen_restore();
}
