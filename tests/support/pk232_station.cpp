// A whole station for end-to-end tests (see pk232_station.h).
#include "tests/support/pk232_station.h"

#include "session/user_rec.h"

#include <signal.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <cstdio>

namespace e2e {

// Each call becomes one record of USER_REC_SIZE bytes from user_encode, in the order given.
// snprintf cuts a call to fit r.call, and every record gets the same last_login.
std::string register_of(const std::vector<std::pair<const char*, uint16_t>>& calls) {
    std::string bytes;
    for (const auto& [call, flags] : calls) {
        user_rec r;
        std::snprintf(r.call, sizeof r.call, "%s", call);
        r.flags = flags;
        r.last_login = 1700000000;
        unsigned char raw[USER_REC_SIZE];
        user_encode(r, raw);
        bytes.append(reinterpret_cast<char*>(raw), USER_REC_SIZE);
    }
    return bytes;
}

void pk232_station::users(const std::vector<std::pair<const char*, uint16_t>>& calls) const {
    dir.write("USERS.VRD", register_of(calls));
}

std::string pk232_missing() {
    const std::string bin = binary_dir();
    // The mailbox is checked before the emulator; the first path that is not executable is
    // returned in full.
    for (const std::string program : {"/hfmbx-pk232", "/tools/pk232emu/pk232emu"})
        if (::access((bin + program).c_str(), X_OK) != 0) return bin + program;
    return "";
}

pk232_station::~pk232_station() {
    // A mailbox still running ends first, while its controller is there to
    // take the closing commands; the emulator goes after it.
    if (terminate()) wait_for([&] { return !dir.read("exit_status").empty(); }, 20);
    // Both windows are killed whether or not the mailbox ended within the wait. Errors about a
    // window that is already gone are discarded.
    sh(t.tmux + "kill-window -t t:mbx-" + name + " 2>/dev/null");
    sh(t.tmux + "kill-window -t t:emu-" + name + " 2>/dev/null");
}

bool pk232_station::start(const std::string& mycall, const std::string& selcal,
                          const std::string& options, const std::string& config) {
    const std::string bin = binary_dir();
    // The emulator writes its device path into the file dev and its output into emu.log, which
    // log() reads.
    if (!t.window("emu-" + name, dir.path(),
                  bin + "/tools/pk232emu/pk232emu --path-file dev " + options + " > emu.log 2>&1"))
        return false;
    if (!wait_for([&] { return dir.exists("dev"); }, 10)) return false;
    std::string dev = dir.read("dev");
    // Trailing newlines are stripped. If dev holds only newlines, npos + 1 wraps to 0 and the
    // whole string is erased.
    dev.erase(dev.find_last_not_of('\n') + 1);
    // Lines end in CR LF, and `config` is appended last, after the fixed settings.
    dir.write("ORBE.CNF", "MYCALL=" + mycall + "\r\nMYSELCAL=" + selcal +
                              "\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                              "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\n" + config);
    if (!start_mailbox()) return false;
    // Start-up is done once the emulator's log shows the mailbox sent MG with this SELCAL.
    return wait_for([&] { return log().find("command MG" + selcal) != std::string::npos; }, 30);
}

bool pk232_station::start_mailbox() {
    ::unlink((dir.path() + "/exit_status").c_str());
    // The shell writes the mailbox's exit status into exit_status once it ends; leak detection is
    // switched off for the run.
    return t.window("mbx-" + name, dir.path(),
                    "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + std::string(binary_dir()) +
                        "/hfmbx-pk232; echo $? > exit_status");
}

bool pk232_station::ready() {
    const bool up = standby();
    ::usleep(500 * 1000);
    mark = log().size();
    return up;
}

bool pk232_station::terminate() const {
    const int pid = t.child_pid("mbx-" + name);
    // A pid of 0 or less means the window has no mailbox process to signal.
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

bool pk232_station::exited(int seconds) const {
    // Only status 0 succeeds; any other status makes this wait the full time and return false.
    return wait_for([&] { return dir.read("exit_status") == "0\n"; }, seconds);
}

std::string pk232_station::users_tool(const std::string& args) const {
    // stderr is merged into the output, and "status=N" is appended so callers can read the exit
    // status.
    return sh(std::string(binary_dir()) + "/tools/users/hfmbx-users -d " + quoted(dir.path()) +
              " " + args + " 2>&1; echo \"status=$?\"");
}

bool pk232_station::standby(int seconds) const {
    return wait_for([&] { return link_status() == "RCV/FEC/SBY"; }, seconds);
}

bool pk232_station::on_screen(const std::string& text, int seconds) const {
    return wait_for([&] { return screen().find(text) != std::string::npos; }, seconds);
}

bool pk232_station::shows(const std::string& text, int seconds) {
    // shown is updated on every poll, so after a timeout it holds the last screen seen.
    return wait_for([&] { return (shown = lower(screen())).find(text) != std::string::npos; },
                    seconds);
}

bool pk232_station::saw(const std::string& text, int seconds) {
    size_t at = std::string::npos;
    // The search starts at mark. On success mark moves past the match, so waiting again for the
    // same text needs a new occurrence.
    bool ok = wait_for([&] { return (at = log().find(text, mark)) != std::string::npos; }, seconds);
    if (ok) mark = at + text.size();
    return ok;
}

bool pk232_station::aired(const std::string& text, int seconds) const {
    // Searches the whole log, ignoring mark, lower-cased, so `text` must be written in small
    // letters.
    return wait_for([&] { return lower(log()).find(text) != std::string::npos; }, seconds);
}

int pk232_station::count(const std::string& text) const {
    const std::string l = log();
    int n = 0;
    // The search resumes at p + 1, so overlapping occurrences each count.
    for (size_t p = l.find(text, mark); p != std::string::npos; p = l.find(text, p + 1)) ++n;
    return n;
}

void pk232_station::emu(const std::string& line) const {
    t.keys("emu-" + name, line);
}

bool pk232_station::say(const std::string& line, const std::string& answer, int seconds) {
    emu(line);
    // The answer must come first, then the handover after it, each within its own wait of
    // `seconds`.
    return saw(answer, seconds) && saw("turn: remote sends", seconds);
}

bool pk232_station::answered(const std::string& line, const std::string& answer, int seconds) {
    emu(line);
    return shows(answer, seconds);
}

bool pk232_station::sends(const std::string& command, int nr, const std::vector<std::string>& lines,
                          const std::string& kind) {
    const std::string n = std::to_string(nr);
    // The prompts are matched on the lower-cased screen, so they are written in small letters.
    if (!answered(command + "+?", "yes/no+?") ||
        !answered("YES+?", "msg nr " + n + " send " + kind + "+?"))
        return false;
    for (const std::string& line : lines) emu(line);
    return answered("NNNN+?", "nr " + n + " filed");
}

void pk232_station::key(const std::string& k) const {
    // k goes to tmux unquoted, so it is read as a key name. type() passes -l with quoted text, so
    // its text is sent literally.
    sh(t.tmux + "send-keys -t t:mbx-" + name + " " + k);
}

void pk232_station::type(const std::string& text) const {
    sh(t.tmux + "send-keys -t t:mbx-" + name + " -l " + quoted(text));
}

} // namespace e2e
