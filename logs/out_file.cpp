// The station's own files, which no printer or log name may be.
#include "logs/out_file.h"

#include "platform/ascii.h"

#include <cstring>

namespace {

// Every file and folder the station keeps in its directory.
constexpr const char* own_files[] = {
    "ORBE.CNF",    "TARN.CNF",    "USERS.VRD",  "USRSCR.S$",    "USRTOOL.TMP",
    "FORWARD.VRD", "INTRCPT.VRD", "ERRLOG",     "EVENTLOG.VRD", "EVENTLOG.OLD",
    "HFMBX.LCK",   "UPDATE.BAT",  "AMSCBS.VRM", "SYSOP.VRM",    "HELP",
    "INFO",        "HELPWDO",     "MESSAGES",   "ARCHIVE",      "LOG.OLD",
    "E",
};

// The monthly traffic counters: M-YY.NTS, M-YYY.ATS.
bool traffic_counter(const std::string& n) {
    const size_t dot = n.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = n.substr(dot + 1);
    return (equal_nocase(ext.c_str(), "NTS") || equal_nocase(ext.c_str(), "ATS")) &&
           n.find('-') != std::string::npos;
}

// A name without its trailing dots ("ERRLOG." is ERRLOG).
std::string without_dots(std::string n) {
    while (!n.empty() && n.back() == '.') n.pop_back();
    return n;
}

} // namespace

std::string out_file_fault(const char* name, const char* other) {
    std::string n = name ? name : "";
    if (n.empty()) return "no file name";
    if (n.find_first_of("/\\") != std::string::npos || n.find("..") != std::string::npos)
        return n + " is not a plain name in the station directory";
    n = without_dots(n);
    if (n.empty()) return std::string(name) + " is not a plain name in the station directory";
    for (const char* own : own_files)
        if (equal_nocase(n.c_str(), own)) return n + " is one of the station's own files";
    if (traffic_counter(n)) return n + " is one of the station's own files";
    if (other && std::strcmp(other, "NONE") != 0) {
        const std::string o = without_dots(other);
        if (equal_nocase(n.c_str(), o.c_str())) return n + " is the traffic log (ALOG)";
    }
    return "";
}
