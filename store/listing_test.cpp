/*
 * Tests list_line, may_see, count_waiting and list_to_file against records added to a directory
 * opened in SetUp. make adds a message, then rewrites its filing time (core.now less an age) and
 * its size, so the columns and age marks of a list line can be predicted. The tests write the
 * message files that the lines take their subject from.
 */
#include "store/listing.h"

#include "store/find.h"
#include "store/msdir.h"
#include "store/test_station.h"

#include <cstring>

namespace {

// now is 1991-03-15 16:00:00 GMT.
constexpr int64_t hour = 3600;

class listing : public test_station {
  public:
    void SetUp() override {
        test_station::SetUp();
        open_mcf();
    }
    mscb make(uint16_t flags, int64_t age, const char* to = "N1XYZ", const char* at = "",
              const char* from = "N0CALL", uint32_t size = 345) {
        mscb m = add(flags, to, at, from);
        m.filed = core.now - age;
        m.size = size;
        update_mscb(&m);
        return m;
    }
};

TEST_F(listing, list_line_columns_codes_and_age_marks) {
    // A pending private message 25 hours old has filed + 86400 before now, so "+" replaces its N.
    // At 49 hours a traffic message shows "++", while a bulletin of the same age keeps N. Later
    // status bits override earlier ones, so rejected and cancelled shows X, and help with a K mark
    // shows K.
    struct row {
        uint16_t flags;
        int64_t age;
        const char* at;
        const char* line; // without the number and CR LF
    } rows[] = {
        {MS_AMTOR | MS_PRIVATE | MS_PENDING, 1 * hour, "N1XYZ.#NENG.CT",
         " PN   345 N1XYZ  N1XYZ..N0CALL 0315/1500 Subject"},
        {MS_AMTOR | MS_PRIVATE | MS_PENDING, 25 * hour, "",
         " P+   345 N1XYZ         N0CALL 0314/1500 Subject"},
        {MS_AMTOR | MS_TRAFFIC | MS_PENDING, 49 * hour, "NA.USA",
         " T++  345 N1XYZ  NA.... N0CALL 0313/1500 Subject"},
        {MS_AMTOR | MS_BULLETIN | MS_PENDING, 49 * hour, "ALLUS",
         " BN   345 N1XYZ  ALLUS  N0CALL 0313/1500 Subject"},
        {MS_AMTOR | MS_PRIVATE | MS_FORWARDED, 49 * hour, "A.B",
         " PY   345 N1XYZ  A....  N0CALL 0313/1500 Subject"},
        {MS_AMTOR | MS_BULLETIN | MS_REJECTED | MS_CANCELLED, 0, "",
         " BX   345 N1XYZ         N0CALL 0315/1600 Subject"},
        {MS_AMTOR | MS_BULLETIN, 0, "", " B    345 N1XYZ         N0CALL 0315/1600 Subject"},
        {MS_AMTOR | MS_HELP | MS_STATIC | MS_KMARK, 0, "",
         " HK   345 N1XYZ         N0CALL 0315/1600 Subject"},
        {MS_AMTOR | MS_PRIVATE | MS_REJECTED, 0, "",
         " P*   345 N1XYZ         N0CALL 0315/1600 Subject"},
        {MS_AMTOR | MS_PRIVATE | MS_TRAFFIC | MS_HELP, 0, "",
         " H    345 N1XYZ         N0CALL 0315/1600 Subject"},
    };
    for (const auto& r : rows) {
        // "A.B" shows as "A....": the three characters after the dot become dots, and the text
        // ends there.
        mscb m = make(r.flags, r.age, "N1XYZ", r.at);
        write_file("MESSAGES/" + std::to_string(m.number), "Subject\r\nbody\r\n");
        char num[8];
        std::snprintf(num, sizeof num, "%5d", m.number);
        EXPECT_EQ(list_line(m), std::string(num) + r.line + "\r\n") << std::hex << r.flags;
    }
    // The whole line is cut after 79 characters; a missing file shows in the subject.
    mscb m = make(MS_AMTOR | MS_PRIVATE | MS_PENDING, 0);
    write_file("MESSAGES/" + std::to_string(m.number), std::string(70, 'S') + "\r\n");
    std::string line = list_line(m);
    // A 70-character subject makes the line longer than 79, so it is cut there and CR LF follows,
    // 81 characters in all.
    EXPECT_EQ(line.size(), 81u);
    EXPECT_EQ(line.substr(79), "\r\n");
    // No message file is written for this message.
    m = make(MS_AMTOR | MS_PRIVATE | MS_PENDING, 0);
    EXPECT_NE(std::string(list_line(m)).find("0315/1600 <File Not Found>\r\n"), std::string::npos);
}

TEST_F(listing, may_see_and_count_waiting) {
    mscb p{};
    p.flags = MS_AMTOR | MS_PRIVATE | MS_PENDING;
    std::strcpy(p.to, "N1XYZ");
    std::strcpy(p.from, "N0CALL");
    EXPECT_TRUE(may_see(p, "N1XYZ", false));
    EXPECT_TRUE(may_see(p, "N0CALL", false));
    EXPECT_FALSE(may_see(p, "K9AAA", false));
    EXPECT_FALSE(may_see(p, "n1xyz", false)); // exact comparison
    EXPECT_TRUE(may_see(p, "K9AAA", true));
    p.flags = MS_AMTOR | MS_BULLETIN | MS_PENDING;
    EXPECT_TRUE(may_see(p, "K9AAA", false));

    // Only the first two count for N1XYZ: the K mark, the cancel, the bulletin type and the
    // forwarded status each keep one of the others out.
    make(MS_AMTOR | MS_PRIVATE | MS_PENDING, 0);
    make(MS_SYSOP | MS_TRAFFIC | MS_PENDING, 0);
    make(MS_AMTOR | MS_PRIVATE | MS_PENDING | MS_KMARK, 0);
    make(MS_AMTOR | MS_PRIVATE | MS_PENDING | MS_CANCELLED, 0);
    make(MS_AMTOR | MS_BULLETIN | MS_PENDING, 0);
    make(MS_AMTOR | MS_PRIVATE | MS_FORWARDED, 0);
    make(MS_AMTOR | MS_PRIVATE | MS_PENDING, 0, "K9AAA");
    EXPECT_EQ(count_waiting("N1XYZ"), 2);
    // The search compares to without case, so the lower-case call still finds K9AAA's one message.
    EXPECT_EQ(count_waiting("k9aaa"), 1);
    EXPECT_EQ(count_waiting("W1AW"), 0);
}

TEST_F(listing, file_lists_newest_first_with_visibility) {
    mscb a = make(MS_AMTOR | MS_PRIVATE | MS_PENDING, 0, "N1XYZ");
    mscb b = make(MS_AMTOR | MS_BULLETIN | MS_STATIC, 0, "ALL");
    mscb c = make(MS_AMTOR | MS_PRIVATE | MS_PENDING, 0, "K9AAA", "", "W1AW", 0); // size 0
    auto list = [&](uint16_t opts, uint16_t mask, const char* text, const char* call, bool priv) {
        FILE* f = std::tmpfile();
        list_to_file(f, opts, mask, 1, text, call, priv);
        EXPECT_EQ(std::ftell(f), 0); // rewound
        std::string s;
        for (int ch; (ch = std::fgetc(f)) != EOF;) s += static_cast<char>(ch);
        std::fclose(f);
        return s;
    };
    std::string hdr = list_header;
    auto L = [](const mscb& m) { return std::string(list_line(m)); };
    std::string all = list(FM_MINNUM, 0xFFFF, nullptr, "", false);
    EXPECT_EQ(all, hdr + L(c) + L(b) + L(a));
    // Newest first is c, b, a. N1XYZ sees the bulletin and a; W1AW sees c as its sender, and the
    // bulletin. A privileged caller sees what an empty call sees.
    EXPECT_EQ(list(FM_MINNUM, 0xFFFF, nullptr, "N1XYZ", false), hdr + L(b) + L(a));
    EXPECT_EQ(list(FM_MINNUM, 0xFFFF, nullptr, "W1AW", false), hdr + L(c) + L(b));
    EXPECT_EQ(list(FM_MINNUM, 0xFFFF, nullptr, "K1ZZZ", true), all);
    // Message a matches, but K1ZZZ may not see it, so neither the heading nor None Found is
    // written.
    EXPECT_EQ(list(FM_TO, 0xFFFF, "N1XYZ", "K1ZZZ", false), ""); // found, none visible
    EXPECT_EQ(list(FM_TO, 0xFFFF, "NOBODY", "", false), "None Found\r\n");
}

} // namespace
