// The message fixture.
#include "tests/support/mail.h"

#include "core/state.h"
#include "forward/transfer.h"
#include "forward/transfer_state.h"
#include "session/mbo_line.h"
#include "store/dir_io.h"
#include "store/msdir.h"
#include "store/search.h"

#include <cstdio>
#include <filesystem>

void mail_test::SetUp() {
    // The link fields are set after start(), so they replace whatever start() left.
    station_test::SetUp(); // every test from the start-up state
    start();
    lnk.sending = 1;
    lnk.tx_ready = 1;
    lnk.link_status = LS_IDL;
}

// TearDown runs before the files go. The two send flags are set again after session_test::restart,
// while link_status is left as the restart sets it.
void mail_test::restart(bool mars, const std::string& config) {
    TearDown();
    std::filesystem::remove_all("MESSAGES");
    for (const char* f : {"EVENTLOG.VRD", "ERRLOG", "INTRCPT.VRD", "AMSCBS.VRM"})
        std::filesystem::remove(f);
    session_test::restart(mars, config);
    lnk.sending = 1;
    lnk.tx_ready = 1;
}

// Each pass runs one pump, in the order file send, message send, transfer list. It stops when none
// has work, or after 100000 passes. The result is whatever sent() has gathered since it was last
// read.
std::string mail_test::drain() {
    for (int i = 0; i < 100000; ++i) {
        if (xfr.send_fp)
            file_pump();
        else if (xfr.xmit_fp)
            msg_pump();
        else if (core.session_state == SS_TSF)
            a_transfer(nullptr);
        else
            break;
    }
    return sent();
}

std::string mail_test::say(const std::string& line) {
    // Calling sent() first discards earlier output, so the result holds only the answer to this
    // line.
    sent();
    mbo_line(line.c_str());
    return drain();
}

int32_t mail_test::open_msg(const std::string& cmd) {
    say(cmd);
    // In SS_CFM2 the station is asking for confirmation, which is answered with YES.
    if (core.session_state == SS_CFM2) say("YES+?");
    return xfr.cur_msg;
}

int32_t mail_test::file_msg(const std::string& cmd, const std::string& first,
                            const std::vector<std::string>& body) {
    const int32_t n = open_msg(cmd);
    // Any state other than subject or header means the command opened no message, so the result is
    // 0.
    if (core.session_state != SS_SBJ && core.session_state != SS_HDR) return 0;
    say(first);
    for (const std::string& l : body) say(l);
    say("NNNN");
    // A message counts as filed only when the session is back in SS_OPN and no receive file is
    // still open.
    return core.session_state == SS_OPN && !xfr.rfile ? n : 0;
}

mscb mail_test::rec(int32_t n) {
    mscb_search s;
    // The search starts at n and may return a later number, so only an exact match is returned;
    // otherwise a zeroed record with number 0 is returned.
    mscb* m = search_start(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
    if (m && m->number == n) return *m;
    mscb none{};
    return none;
}

int32_t mail_test::records() {
    // Minus one for the header record.
    return dir_whole_records() - 1;
}

std::string mail_test::file(int32_t n) const {
    return dir.read("MESSAGES/" + std::to_string(n));
}

int32_t mail_test::put_msg(uint16_t flags, const char* to, const char* from,
                           const std::vector<std::string>& lines, const char* at) const {
    const int32_t n = get_message_number();
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    dir.write("MESSAGES/" + std::to_string(n), text);
    mscb m;
    init_mscb(m, flags, n, to, at, from, "");
    // Set again after init_mscb, so the record carries exactly `flags`.
    m.flags = flags;
    m.size = static_cast<uint32_t>(text.size());
    append_mscb(&m);
    return n;
}

std::string mail_test::zczc(int32_t n) {
    std::string h;
    for (const char* p = msg_header(rec(n)); *p; ++p)
        if (*p != '\r') h += *p;
    return h;
}
