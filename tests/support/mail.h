// Tests of messages on the air: a session fixture with a logged-in caller,
// the pumps run to the end of what they send, and readers of the store.
#pragma once
#include "core/link.h"
#include "session/mbo_line.h"
#include "store/mscb.h"
#include "tests/support/session.h"

#include <cstdint>
#include <string>
#include <vector>

struct mail_test : session_test {
    void SetUp() override;
    // A fresh station for the next case of a table (as session_test's),
    // with no message files, event log or error log left from the last.
    void restart(bool mars = false, const std::string& config = "");
    // Runs the pumps (and the transfer list) as the main loop would until
    // nothing is left to send; what went out since the last call.
    static std::string drain();
    // One received line and everything sent in answer, pumps included.
    static std::string say(const std::string& line);
    // The send command, confirmed with YES when asked: the number of the
    // message opened (xfr.cur_msg).
    static int32_t open_msg(const std::string& cmd);
    // Sends a message as the logged-in caller: the send command (confirmed
    // with YES unless the caller is an expert), the first line, the body
    // and the end word. Returns the number filed (0 when none was).
    static int32_t file_msg(const std::string& cmd, const std::string& first,
                            const std::vector<std::string>& body = {"Text"});
    // A stored message as filed: its file (lines joined with CR LF) and its
    // record with exactly `flags`. Returns its number.
    int32_t put_msg(uint16_t flags, const char* to, const char* from,
                    const std::vector<std::string>& lines, const char* at = "") const;
    // The header line of message n as the caller receives it (without CR).
    static std::string zczc(int32_t n);
    // The record of message n, cancelled ones included (number 0: none).
    static mscb rec(int32_t n);
    // Records in the directory, header not counted.
    static int32_t records();
    // A message file's bytes as on disk.
    std::string file(int32_t n) const;
};
