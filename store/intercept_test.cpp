/*
 * Tests the pattern rule of call_match, and the rewriting of at by apply_intercept from a table
 * file written for each test. filed adds a pending private message and fetches it through the
 * default search. at_on_disk reopens the directory, so a change counts there only once it has been
 * written.
 */
#include "store/intercept.h"

#include "store/find.h"
#include "store/test_station.h"

#include <cstring>

namespace {

// Case is ignored only in the whole-word comparison, so "k9aaa" fails on "K9*" in the prefix loop.
// "*" never matches an empty key, because the loop does not run.
TEST(call_match, exact_calls_and_prefixes) {
    struct row {
        const char* pattern;
        const char* key;
        bool match;
    } rows[] = {
        {"N1XYZ", "N1XYZ", true}, {"N1XYZ", "n1xyz", true},
        {"N1XYZ", "N1XY", false}, {"N1XYZ", "N1XYZA", false},
        {"K9*", "K9AAA", true},   {"K9*", "K9", false},
        {"K9*", "K9A", true},     {"K9*XYZ", "K9A", true},
        {"*", "A", true},         {"*", "", false},
        {"K9*", "k9aaa", false}, // a prefix compares case
        {"", "", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(call_match(r.pattern, r.key), r.match) << r.pattern << " " << r.key;
}

class intercept_file : public test_station {
  public:
    mscb* filed(const char* to, const char* at) {
        open_mcf();
        mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING, to, at);
        return find_mscb(FM_MINNUM, 0xFFFF, m.number, nullptr, false);
    }
    std::string at_on_disk(int32_t n) {
        store_reset();
        open_mcf();
        return find_mscb(FM_MINNUM, 0xFFFF, n, nullptr, false)->at;
    }
};

TEST_F(intercept_file, rewrites_at_by_to_then_by_the_first_part_of_at) {
    // The lower-case "k9*" still matches K9AAA, because read_word upper-cases every word.
    write_file("INTRCPT.VRD", "N1XYZ N2ABC.#NENG\r\n  k9*\tK9XYZ.#ETN\r\n"
                              "N2ABC N3DEF.#SEFL\r\n");
    struct row {
        const char* to;
        const char* at;
        const char* result;
    } rows[] = {
        {"N1XYZ", "", "N2ABC.#NENG"},
        {"K9AAA", "OLD", "K9XYZ.#ETN"},
        {"K9", "OLD", "OLD"},                      // nothing after the prefix
        {"W1AW", "N2ABC.#NENG.CT", "N3DEF.#SEFL"}, // second look-up, by N2ABC
        {"W1AW", "N4XX.#NENG", "N4XX.#NENG"},
    };
    // W1AW matches no pattern, so the key becomes N2ABC, the part of N2ABC.#NENG.CT before its
    // first ".", and the third pair gives N3DEF.#SEFL. N4XX matches nothing, so that at stays as
    // it was.
    for (const auto& r : rows) {
        mscb* m = filed(r.to, r.at);
        int32_t n = m->number;
        apply_intercept(m);
        EXPECT_STREQ(m->at, r.result) << r.to;
        EXPECT_EQ(at_on_disk(n), r.result) << r.to; // written when it matched
    }
}

TEST_F(intercept_file, long_words_are_cut_and_keep_the_pairs_in_step) {
    write_file("intrcpt.vrd", // any case of the name
               "K1*LONGPATTERN " + std::string(45, 'R') + " K9AAA K9XYZ.#ETN\n");
    // The first pattern is cut to "K1*LONG" and the route to 39 R's, the rest of each word
    // skipped, so K9AAA still meets its own route.
    mscb* m = filed("K9AAA", "");
    apply_intercept(m);
    EXPECT_STREQ(m->at, "K9XYZ.#ETN");
    // K1ABC matches "K1*LONG" once the comparison reaches the "*".
    m = filed("K1ABC", "");
    apply_intercept(m);
    EXPECT_EQ(std::string(m->at), std::string(39, 'R'));
}

TEST_F(intercept_file, a_nul_byte_is_no_part_of_a_word) {
    using namespace std::string_literals;
    write_file("INTRCPT.VRD", "N1\0XYZ N2ABC.\0#NENG\r\n"s);
    mscb* m = filed("N1XYZ", "");
    apply_intercept(m);
    EXPECT_STREQ(m->at, "N2ABC.#NENG");
}

TEST_F(intercept_file, no_table_or_no_match_changes_nothing) {
    mscb* m = filed("N1XYZ", "NA");
    apply_intercept(m); // no INTRCPT.VRD
    EXPECT_STREQ(m->at, "NA");
    write_file("INTRCPT.VRD", "N1XYZ"); // a pattern without a route
    apply_intercept(m);
    EXPECT_STREQ(m->at, "NA");
    EXPECT_ERR_LOG(apply_intercept(nullptr), "In intercept () null pmscb");
}

} // namespace
