// A whole station for end-to-end tests (see pk232_station.h).
#include "tests/support/pk232_station.h"

#include "session/user_rec.h"

#include <signal.h>

#include <cstdio>

namespace e2e {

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

bool pk232_station::start(const std::string& mycall, const std::string& selcal,
                          const std::string& options, const std::string& config) {
    const std::string bin = HFMBX_BINARY_DIR;
    if (!t.window("emu-" + name, dir.path(),
                  bin + "/tools/pk232emu/pk232emu --path-file dev " + options + " > emu.log 2>&1"))
        return false;
    if (!wait_for([&] { return dir.exists("dev"); }, 10)) return false;
    std::string dev = dir.read("dev");
    dev.erase(dev.find_last_not_of('\n') + 1);
    dir.write("ORBE.CNF", "MYCALL=" + mycall + "\r\nMYSELCAL=" + selcal +
                              "\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                              "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\nEVENTLOG=1\r\n" + config);
    if (!t.window("mbx-" + name, dir.path(),
                  "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + bin +
                      "/hfmbx-pk232; echo $? > exit_status"))
        return false;
    return wait_for([&] { return log().find("command MG" + selcal) != std::string::npos; }, 30);
}

bool pk232_station::stop() {
    const int pid = t.child_pid("mbx-" + name);
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return false;
    return wait_for([&] { return dir.read("exit_status") == "0\n"; }, 20);
}

std::string pk232_station::link_status() const {
    auto rows = lines_of(screen());
    return rows.empty() || rows[0].size() < 11 ? "" : rows[0].substr(rows[0].size() - 11);
}

bool pk232_station::saw(const std::string& text, int seconds) {
    size_t at = std::string::npos;
    bool ok = wait_for([&] { return (at = log().find(text, mark)) != std::string::npos; }, seconds);
    if (ok) mark = at + text.size();
    return ok;
}

int pk232_station::count(const std::string& text) const {
    const std::string l = log();
    int n = 0;
    for (size_t p = l.find(text, mark); p != std::string::npos; p = l.find(text, p + 1)) ++n;
    return n;
}

void pk232_station::emu(const std::string& line) const {
    t.keys("emu-" + name, line);
}

bool pk232_station::say(const std::string& line, const std::string& answer, int seconds) {
    emu(line);
    return saw(answer, seconds) && saw("turn: remote sends", seconds);
}

void pk232_station::key(const std::string& k) const {
    sh(t.tmux + "send-keys -t t:mbx-" + name + " " + k);
}

void pk232_station::type(const std::string& text) const {
    sh(t.tmux + "send-keys -t t:mbx-" + name + " -l " + quoted(text));
}

} // namespace e2e
