/*
 * Checks the status operations against the table in status.h. Each row files a record through the
 * test station, runs one operation on the buffer find_mscb returns, then reopens the directory and
 * compares the record as written. Further tests follow the monthly counter file through pending,
 * forwarded and count_traffic, and check how a counter line of any shape is read and rewritten. A
 * last test checks that each operation given no record ends in err_log.
 */
#include "store/status.h"

#include "store/find.h"
#include "store/test_station.h"

#include <cstring>

namespace {

class status : public test_station {
  public:
    // The table's bulletin rows depend on N0CALL being this station's call in both settings and
    // words: "n0call" and "N0CALL.#NENG.CT" are expected to go STATIC, while "ALLUS" stays
    // PENDING.
    void SetUp() override {
        test_station::SetUp();
        std::strcpy(settings.mycall, "N0CALL");
        std::strcpy(words.short_call, "N0CALL");
        open_mcf();
    }
    // The record of message n as the directory holds it now.
    mscb on_disk(int32_t n) {
        // Closing the store also drops the block cache, so the record returned next is read from
        // the file and not from a copy the operation patched.
        store_reset();
        open_mcf();
        // Several rows leave the record cancelled, and this lookup must still return it.
        return *find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, n, nullptr, false);
    }
    std::string counter() { return read_file("3-91.NTS"); } // March 1991
};

constexpr uint16_t P = MS_PRIVATE, B = MS_BULLETIN, T = MS_TRAFFIC, H = MS_HELP;

TEST_F(status, transition_table) {
    using op_fn = void (*)(mscb*);
    struct row {
        const char* name;
        op_fn op;
        uint16_t before; // channel, type and status bits
        const char* at;
        uint16_t after; // status bits and MS_CANCELLED
    } rows[] = {
        {"pending", pending, P | MS_CANCELLED, "", MS_PENDING},
        {"pending", pending, B | MS_CANCELLED, "ALLUS", MS_PENDING},
        {"pending", pending, B | MS_CANCELLED, "n0call", MS_STATIC},
        {"pending", pending, B | MS_CANCELLED, "N0CALL.#NENG.CT", MS_STATIC},
        {"pending", pending, B | MS_CANCELLED, "", MS_STATIC},
        {"pending", pending, T | MS_REJECTED, "", MS_PENDING},
        {"pending", pending, H | MS_CANCELLED, "ELSEWHERE", MS_STATIC},
        {"forwarded", forwarded, P | MS_PENDING, "", MS_FORWARDED},
        {"forwarded", forwarded, B | MS_PENDING, "ALLUS", MS_STATIC},
        {"forwarded", forwarded, T | MS_PENDING, "", MS_FORWARDED},
        {"forwarded", forwarded, H | MS_STATIC, "", MS_FORWARDED},
        {"forwarded", forwarded, P | MS_PENDING | MS_CANCELLED, "", MS_FORWARDED | MS_CANCELLED},
        {"reject", reject, P | MS_PENDING, "", MS_REJECTED},
        {"reject", reject, B | MS_PENDING | MS_CANCELLED, "", MS_REJECTED | MS_CANCELLED},
        {"cancel", cancel, P | MS_PENDING, "", MS_CANCELLED},
        {"cancel", cancel, H | MS_STATIC, "", MS_CANCELLED},
        {"restore", restore, P | MS_CANCELLED, "", MS_PENDING},
        {"restore", restore, T | MS_FORWARDED | MS_CANCELLED, "", MS_PENDING},
        {"restore", restore, B | MS_STATIC | MS_CANCELLED, "", 0},
        {"restore", restore, H | MS_CANCELLED, "", 0},
    };
    for (const auto& r : rows) {
        // MS_AMTOR and MS_KMARK are set on every record, so the check below shows that no
        // operation clears a channel bit or MS_KMARK.
        uint16_t flags = static_cast<uint16_t>(MS_AMTOR | MS_KMARK | r.before);
        mscb m = add(flags, "N1XYZ", r.at);
        // The clock moves a minute after filing, so a filed or fwd_time set by the operation
        // differs from what add left.
        core.now += 60;
        mscb* f = find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, m.number, nullptr, false);
        r.op(f);
        mscb d = on_disk(m.number);
        // Only the channel bit, MS_KMARK and the type bits survive from before. The old status
        // bits and MS_CANCELLED do not, so a row's after must name MS_CANCELLED whenever it stays
        // set.
        uint16_t kept = static_cast<uint16_t>(MS_AMTOR | MS_KMARK | (r.before & MS_TYPES));
        EXPECT_EQ(d.flags, kept | r.after) << r.name << " " << std::hex << r.before << " " << r.at;
        if (r.op == pending)
            EXPECT_EQ(d.filed, core.now) << "pending sets filed";
        else
            EXPECT_EQ(d.filed, m.filed) << r.name << " keeps filed";
        // Records built by add start with fwd_time 0, and only forwarded changes it.
        EXPECT_EQ(d.fwd_time, r.op == forwarded ? core.now : 0) << r.name;
    }
}

TEST_F(status, traffic_is_counted_once_per_month_file) {
    struct step {
        void (*op)(mscb*);
        uint16_t flags;
        const char* counter_after;
    } steps[] = {
        {pending, MS_AMTOR | T | MS_CANCELLED, "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n"},
        {pending, MS_SYSOP | T | MS_CANCELLED,
         "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n"}, // console: not received
        {pending, MS_AMTOR | T | MS_PENDING,
         "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n"}, // already pending
        {pending, MS_AMTOR | P | MS_CANCELLED,
         "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n"}, // not traffic
        {forwarded, MS_AMTOR | T | MS_PENDING, "SENT: 1  RECEIVED: 1  NTS MESSAGES\r\n"},
        {forwarded, MS_AMTOR | T | MS_FORWARDED,
         "SENT: 1  RECEIVED: 1  NTS MESSAGES\r\n"}, // not again
        {forwarded, MS_SYSOP | T | MS_PENDING, "SENT: 2  RECEIVED: 1  NTS MESSAGES\r\n"},
    };
    // Each step files a fresh record and compares the whole counter file. Only step 1 adds a
    // received count and only steps 5 and 7 add a sent count, so the file ends at SENT 2, RECEIVED
    // 1.
    for (const auto& s : steps) {
        mscb m = add(s.flags);
        s.op(find_mscb(FM_MINNUM | FM_CANCELLED, 0xFFFF, m.number, nullptr, false));
        EXPECT_EQ(counter(), s.counter_after) << std::hex << s.flags;
    }
    // The first traffic received in a new month starts a new file; the old one stays.
    core.now = 670464000; // 1991-04-01 00:00:00 GMT
    count_traffic(0);
    EXPECT_EQ(read_file("4-91.NTS"), "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n");
    EXPECT_EQ(counter(), "SENT: 2  RECEIVED: 1  NTS MESSAGES\r\n");
    // Years after 1999 count from 1900; the message-center personality says ATS.
    core.now = 1109635200; // 2005-03-01 00:00:00 GMT
    // The traffic word sets both the file's extension and the word at the end of the line.
    std::strcpy(words.traffic_word, "ATS");
    count_traffic(1);
    EXPECT_EQ(read_file("3-105.ATS"), "SENT: 1  RECEIVED: 0  ATS MESSAGES\r\n");
}

TEST_F(status, counter_lines_are_read_by_fields) {
    struct row {
        const char* before;
        const char* after;
    } rows[] = {
        {"SENT: 12  RECEIVED: 30  NTS MESSAGES\r\n", "SENT: 12  RECEIVED: 31  NTS MESSAGES\r\n"},
        {"SENT: 5 RECEIVED: 7\n", "SENT: 5  RECEIVED: 8  NTS MESSAGES\r\n"},
        {"SENT: x  RECEIVED:\r\n", "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n"},
        {"", "SENT: 0  RECEIVED: 1  NTS MESSAGES\r\n"},
    };
    // A short, oddly spaced line is read by its fields, unreadable or missing numbers count as 0,
    // and an empty file counts as zero. The line is always written back in the full form.
    for (const auto& r : rows) {
        write_file("3-91.NTS", r.before);
        count_traffic(0);
        EXPECT_EQ(counter(), r.after) << r.before;
    }
}

// Each operation given a null record writes its own name to ERRLOG and exits through the fake
// process.
TEST_F(status, a_missing_record_goes_to_the_error_log) {
    EXPECT_ERR_LOG(forwarded(nullptr), "In forwarded () null pmscb");
    EXPECT_ERR_LOG(cancel(nullptr), "In cancel () null pmscb");
    EXPECT_ERR_LOG(pending(nullptr), "In pending () null pmscb");
    EXPECT_ERR_LOG(reject(nullptr), "In reject () null pmscb");
    EXPECT_ERR_LOG(restore(nullptr), "In restore () null pmscb");
}

} // namespace
