/*
 * Checks the message-file helpers: parse_r_time against dates counted by a separate civil-date
 * formula, the fixed layout of format_own_rline, and msg_subject and set_bbs_fld on files written
 * through the test_station fixture. Message files are named by number, so each table row writes
 * its own MESSAGES/<n> and no two rows share a file.
 */
#include "store/msgfile.h"

#include "platform/timefmt.h"
#include "store/test_station.h"

#include <cstring>
#include <string>

namespace {

using msgfile = test_station;

// Shifts the year to begin in March so that the leap day falls last; doy counts from March 1, and
// era groups 400-year cycles. For 1970-01-01: y=1969, era 4, yoe 369, doy 306, doe 135080, and
// 4*146097+135080-719468 = 0.
int64_t gmt(int y, int mo, int d, int h, int mi) {
    // Days from the civil date (proleptic Gregorian), independent of the code under test.
    y -= mo <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (era * 146097 + doe - 719468) * 86400 + h * 3600 + mi * 60;
}

TEST(parse_r_time, dates_in_range_and_out_of_it) {
    struct row {
        const char* text;
        int64_t t;
    } rows[] = {
        {"000229/1200", gmt(2000, 2, 29, 12, 0)},
        {"991231/2359", gmt(1999, 12, 31, 23, 59)},
        {"910311/0900", gmt(1991, 3, 11, 9, 0)},
        {"900101/0000", gmt(1990, 1, 1, 0, 0)},
        {"050301/0000", gmt(2005, 3, 1, 0, 0)},
        {"890615/1030", gmt(2089, 6, 15, 10, 30)}, // 00-89 are 2000-2089
        {"240229/2359", gmt(2024, 2, 29, 23, 59)},
        {"910231/0000", gmt(1991, 3, 3, 0, 0)}, // the day is not checked against the month
        {"911301/0000", 0},                     // month 13
        {"910001/0000", 0},
        {"910100/0000", 0},
        {"910132/0000", 0},
        {"910101/2400", 0},
        {"910101/0060", 0},
        {"9A0101/0000", 0}, // 9*10 + 17: out of range
        {"910101/12", 0},   // ends early
        {"", 0},
    };
    // February 31 of 1991 is 0-based day 31+30 = 61 of the year, which in a non-leap year is March
    // 3, so that row expects 1991-03-03.
    for (const auto& r : rows) EXPECT_EQ(parse_r_time(r.text), r.t) << r.text;
}

TEST_F(msgfile, own_rline_has_the_fixed_layout) {
    std::strcpy(settings.myroute, "N0CALL.#NENG.CT.USA.NA");
    std::strcpy(settings.qth, "Springfield");
    char line[200];
    format_own_rline(line, sizeof line, 1234, gmt(1991, 3, 12, 15, 45));
    EXPECT_STREQ(line, "R:910312/1545z @:N0CALL.#NENG.CT.USA.NA Springfield #:1234");
    // An empty qth leaves two spaces between the route and #:.
    settings.qth[0] = 0;
    format_own_rline(line, sizeof line, 7, gmt(2005, 1, 2, 3, 4));
    EXPECT_STREQ(line, "R:050102/0304z @:N0CALL.#NENG.CT.USA.NA  #:7");
}

TEST_F(msgfile, subject_is_the_first_non_empty_line_cut_to_59) {
    struct row {
        const char* file; // null: no file
        std::string subject;
    } rows[] = {
        {nullptr, "<File Not Found>"},
        {"Hello there\r\nR:910312/1545z @:N0CALL  #:1\r\n", "Hello there"},
        {"\r\n\r\nThird line\r\nbody\r\n", "Third line"},
        {"\r\n\r\n\r\n", ""},
        {"", ""},
        {"no line end", "no line end"},
    };
    // Row n is written as MESSAGES/n; the first row writes nothing, so message 1 has no file.
    int n = 1;
    for (const auto& r : rows) {
        if (r.file) write_file("MESSAGES/" + std::to_string(n), r.file);
        EXPECT_EQ(msg_subject(n), r.subject) << n;
        ++n;
    }
    // Eighty characters exceed the 60-byte buffer: fgets returns the first 59, and the loop stops
    // on that non-empty piece.
    write_file("MESSAGES/99", std::string(80, 'S') + "\r\n");
    EXPECT_EQ(msg_subject(99), std::string(59, 'S'));
}

TEST_F(msgfile, origin_fields_come_from_the_oldest_rline) {
    struct row {
        const char* file;
        const char* bbs;
        int32_t number;
        int64_t time;
    } rows[] = {
        // Forwarded in: own line, then the earlier mailboxes, the originating last.
        {"Subject\r\nR:910312/1545z @:N0CALL.#NENG Here #:17\r\n"
         "R:910311/0900Z @:N1XYZ.#NENG.MA.USA.NA Y #:4711\r\n\r\nbody\r\n",
         "N1XYZ", 4711, gmt(1991, 3, 11, 9, 0)},
        // Entered here: the own line is the oldest; lower case counts as R:.
        {"Subject\r\nr:910312/1545z @:n0call y #:17\r\n\r\nbody R: @: #: not read\r\n", "N0CALL",
         17, gmt(1991, 3, 12, 15, 45)},
        // A mailbox call of 7 characters is not taken; the rest is.
        {"S\r\nR:910312/1545z @:N0CALLX.#X Y #:5\r\n", "OLD", 5, gmt(1991, 3, 12, 15, 45)},
        // A malformed date: no time of origin.
        {"S\r\nR:911312/1545z @:K9AAA Y #:8x\r\n", "K9AAA", 8, 0},
        // No #: changes nothing.
        {"S\r\nR:910312/1545z @:K9AAA Y\r\n", "OLD", 99, 12345},
        // No R: line at all.
        {"Just a subject\r\nbody\r\n", "OLD", 99, 12345},
    };
    int n = 1;
    for (const auto& r : rows) {
        write_file("MESSAGES/" + std::to_string(n), r.file);
        mscb m{};
        m.number = n;
        // OLD, 99 and 12345 mark the fields, so the rows that expect them show that nothing was
        // written.
        std::strcpy(m.orig_bbs, "OLD");
        m.orig_number = 99;
        m.orig_time = 12345;
        set_bbs_fld(&m);
        EXPECT_STREQ(m.orig_bbs, r.bbs) << n;
        EXPECT_EQ(m.orig_number, r.number) << n;
        EXPECT_EQ(m.orig_time, r.time) << n;
        ++n;
    }
    // Message 500 has no file, so its orig_number stays 3.
    mscb missing{};
    missing.number = 500;
    missing.orig_number = 3;
    set_bbs_fld(&missing);
    EXPECT_EQ(missing.orig_number, 3);
    EXPECT_ERR_LOG(set_bbs_fld(nullptr), "In set_bbs_fld () null pmscb");
}

} // namespace
