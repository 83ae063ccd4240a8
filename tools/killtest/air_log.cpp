// Reading the mailbox's text from its emulator's log (see air_log.h).
#include "air_log.h"

#include <cctype>
#include <cstdlib>

namespace {

// The number after `word` in `s`, 0 when none.
int32_t number_at(const std::string& s, size_t at) {
    // Gives 0 when `at` is past the end or not on a digit, so 0 means no number; otherwise atol
    // reads the digits there, e.g. at the 4 of "nr 42 filed" it gives 42.
    if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return 0;
    return static_cast<int32_t>(std::atol(s.c_str() + at));
}

} // namespace

// Only whole lines are taken, so a last line with no LF stays in `log` for the next call. "MBX: "
// pieces are joined with nothing between them, so a prompt cut across two pieces reads whole.
// Every other line gets an LF on both sides.
void air_log::read(const std::string& log) {
    for (size_t end; (end = log.find('\n', lines_done)) != std::string::npos;
         lines_done = end + 1) {
        if (log.compare(lines_done, 5, "MBX: ") == 0)
            text.append(log, lines_done + 5, end - lines_done - 5);
        else
            text += "\n" + log.substr(lines_done, end - lines_done) + "\n";
    }
    // Up to the last of the emulator's lines: the mailbox's text before it
    // is complete.
    const size_t upto = text.rfind('\n');
    if (upto == std::string::npos || upto <= scanned) return;
    std::string low = text.substr(scanned, upto - scanned);
    // A later call scans only past this LF, so no "nr" is counted twice.
    scanned = upto;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t at = low.find("nr "); at != std::string::npos; at = low.find("nr ", at + 3)) {
        // "nr" must begin a word, so "corner 5" is passed over.
        if (at > 0 && low[at - 1] != ' ' && low[at - 1] != '\n') continue;
        const int32_t n = number_at(low, at + 3);
        if (!n) continue;
        const size_t after = at + 3 + std::to_string(n).size();
        const bool prompt =
            at >= 4 && low.compare(at - 4, 4, "msg ") == 0 && low.compare(after, 5, " send") == 0;
        const bool filed = low.compare(after, 6, " filed") == 0;
        if (prompt) {
            // Issued numbers must climb. A repeat or a lower one is recorded as a problem and
            // leaves top_issued as it was.
            if (n <= top_issued)
                problems.push_back("number " + std::to_string(n) + " issued after " +
                                   std::to_string(top_issued));
            else
                top_issued = n;
        } else if (filed) {
            if (acked.count(n)) {
                problems.push_back("number " + std::to_string(n) + " acknowledged twice");
                continue;
            }
            if (n > top_issued) top_issued = n;
            acked[n] = token;
            // The token held at that moment says whose message it was: an empty token counts as
            // the partner's.
            ++(token.empty() ? partner_acks : caller_acks);
        }
    }
}

void air_log::drop_before(size_t keep) {
    if (keep > scanned) keep = scanned;
    text.erase(0, keep);
    scanned -= keep;
}
