/*
 * Checks the default search of find_mscb on directories written for each test. fill appends one
 * record per number given, taking its flags and fields from the rows of records in order. run
 * starts a search with one row of searches and continues it with options 0 until it returns null.
 * Unless fill is given other numbers, row n - 1 is message n.
 */
#include "store/find.h"

#include "store/test_station.h"

#include <cstring>
#include <vector>

namespace {

struct rec {
    uint16_t flags;
    const char* to;
    const char* at;
    const char* from;
    const char* bbs;
    const char* bid;
};

// Message n is row n - 1.
const rec records[] = {
    {MS_AMTOR | MS_PRIVATE | MS_PENDING, "N1XYZ", "", "N0CALL", "", "1_A"},
    {MS_AMTOR | MS_BULLETIN | MS_STATIC, "ALL", "N0CALL.#NENG.CT.USA.NA", "K9AAA", "", "2_A"},
    {MS_SYSOP | MS_TRAFFIC | MS_FORWARDED, "06001", "NTSCT", "N0CALL", "", "3_A"},
    {MS_AMTOR | MS_HELP, "HELP", "", "N0CALL", "", "4_A"},
    {MS_AMTOR | MS_PRIVATE | MS_PENDING | MS_CANCELLED, "N1XYZ", "", "N0CALL", "", "5_A"},
    {MS_AMTOR | MS_PRIVATE, "N3DEF", "", "N0CALL", "", "6_A"},
    {MS_PACKET | MS_BULLETIN | MS_REJECTED, "ALL", "", "N2ABC", "N2ABC", "7_BID"},
    {MS_PRIVATE | MS_PENDING, "N1XYZ", "", "N0CALL", "", "8_A"}, // no channel
    {MS_AMTOR | MS_PENDING, "N1XYZ", "", "N0CALL", "", "9_A"},   // no type
    {MS_AMTOR | MS_PRIVATE | MS_CANCELLED, "N1XYZ", "", "N0CALL", "", "10_A"},
};

// One search and the numbers it must return, in order; the first five fields go straight to the
// first find_mscb call.
struct search {
    uint16_t options, mask;
    int32_t min;
    const char* text;
    bool backwards;
    std::vector<int32_t> found;
};

// With a full mask and no FM_CANCELLED the first row gives 1, 2, 3, 4, 6, 7: 5 and 10 are
// cancelled, 8 has no channel and 9 no type. FM_TO "n1xyz" meets messages 1, 5, 8, 9 and 10 and
// keeps only 1, for the same reasons. With FM_BID | FM_TO both fields must equal the one text, and
// message 7 fails on to.
const search searches[] = {
    {FM_MINNUM, 0xFFFF, 1, nullptr, false, {1, 2, 3, 4, 6, 7}},
    {FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false, {1, 2, 3, 4, 5, 6, 7, 10}},
    {FM_CANCELLED, 0xFFFF, 0, nullptr, false, {1, 2, 3, 4, 5, 6, 7, 10}},
    // Without MS_HELP in the mask a record needs a status bit, unless cancelled.
    {FM_MINNUM, 0x07FF, 1, nullptr, false, {1, 2, 3, 7}},
    {FM_MINNUM | FM_CANCELLED, 0x05FF, 1, nullptr, false, {1, 3, 5, 10}},
    // Channels and types.
    {FM_MINNUM, 0x0FF2, 1, nullptr, false, {7}},
    {FM_MINNUM, 0x0FF4, 1, nullptr, false, {3}},
    {FM_MINNUM, 0x08FF, 1, nullptr, false, {4}},
    // The lookup idiom and the minimum number, both directions.
    {FM_MINNUM, 0xFFFF, 4, nullptr, false, {4, 6, 7}},
    {FM_MINNUM, 0xFFFF, 5, nullptr, false, {6, 7}},
    {FM_MINNUM | FM_CANCELLED, 0xFFFF, 5, nullptr, false, {5, 6, 7, 10}},
    {FM_MINNUM, 0xFFFF, 3, nullptr, true, {7, 6, 4, 3}},
    {FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, true, {10, 7, 6, 5, 4, 3, 2, 1}},
    {FM_MINNUM, 0xFFFF, 11, nullptr, false, {}},
    // Text options.
    {FM_TO, 0xFFFF, 0, "n1xyz", false, {1}},
    {FM_TO | FM_CANCELLED, 0xFFFF, 0, "N1XYZ", true, {10, 5, 1}},
    {FM_TO | FM_MINNUM | FM_CANCELLED, 0xFFFF, 2, "N1XYZ", false, {5, 10}},
    {FM_TO, 0x051F, 0, "N1XYZ", false, {1}},
    {FM_TO, 0xFFFF, 0, "N1XY", false, {}},
    {FM_AT, 0xFFFF, 0, "NENG", false, {2}},
    {FM_AT, 0xFFFF, 0, "neng", false, {}},
    {FM_FROM, 0xFFFF, 0, "k9aaa", false, {2}},
    {FM_BBS, 0xFFFF, 0, "n2abc", false, {7}},
    {FM_BID, 0xFFFF, 0, "7_bid", false, {7}},
    {FM_BID | FM_TO, 0xFFFF, 0, "7_BID", false, {}},
};

class find : public test_station {
  public:
    // The i-th number takes row i of records, so no more numbers may be given than there are rows.
    void fill(const std::vector<int32_t>& numbers) {
        open_mcf();
        for (size_t i = 0; i < numbers.size(); ++i) {
            const rec& r = records[i];
            mscb m;
            init_mscb(m, r.flags, numbers[i], r.to, r.at, r.from, r.bid);
            m.flags = r.flags;
            // orig_bbs is not among init_mscb's arguments, so the row's bbs is copied in here for
            // the FM_BBS searches.
            std::strcpy(m.orig_bbs, r.bbs);
            append_mscb(&m);
        }
    }
    // Each call after the first passes options 0 to continue, along with the row's direction,
    // which the continuation takes from each call.
    static std::vector<int32_t> run(const search& s) {
        std::vector<int32_t> got;
        for (mscb* m = find_mscb(s.options, s.mask, s.min, s.text, s.backwards); m;
             m = find_mscb(0, 0, 0, nullptr, s.backwards)) {
            // Every result must be the default search's record, which the next call overwrites, so
            // only the number is kept.
            EXPECT_EQ(m, &store.find.rec);
            got.push_back(m->number);
        }
        return got;
    }
};

TEST_F(find, returns_the_records_that_pass_the_filter_in_walk_order) {
    fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_TRUE(store.sorted);
    for (const auto& s : searches)
        EXPECT_EQ(run(s), s.found)
            << "options " << std::hex << s.options << " mask " << s.mask << std::dec << " min "
            << s.min << " text " << (s.text ? s.text : "") << (s.backwards ? " backwards" : "");
}

TEST_F(find, numbers_out_of_order_give_what_a_walk_over_every_record_gives) {
    // A damaged directory: the shortcuts for ordered numbers must not be taken.
    fill({1, 2, 30, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_FALSE(store.sorted);
    // Message 30 sits third and passes min 5, so a walk that checks every record returns it before
    // 6 and 7 (5 is cancelled), and after them when walking backwards.
    EXPECT_EQ(run({FM_MINNUM, 0xFFFF, 5, nullptr, false, {}}), (std::vector<int32_t>{30, 6, 7}));
    EXPECT_EQ(run({FM_MINNUM, 0xFFFF, 5, nullptr, true, {}}), (std::vector<int32_t>{7, 6, 30}));
}

TEST_F(find, a_removed_number_finds_the_next_higher_and_records_carry_their_place) {
    fill({1, 2, 3, 4, 5, 6, 8});
    mscb* m = find_mscb(FM_MINNUM, 0xFFFF, 5, nullptr, false); // 5 is cancelled
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->number, 6);
    // Message 6 is the sixth record written, so its place is 6 × 128.
    EXPECT_EQ(m->dir_pos, 6 * 128);
    // A record whose stored place is wrong is still written back where it was read.
    m->dir_pos = 128;
    store.find.rec = *m;
    // The new search fills the default record again, so the 128 set above is gone.
    m = find_mscb(FM_MINNUM, 0xFFFF, 6, nullptr, false);
    EXPECT_EQ(m->dir_pos, 6 * 128);
}

TEST_F(find, changes_made_during_a_walk_are_seen_by_later_searches) {
    fill({1, 2, 3, 4, 5, 6, 7});
    // Cancel every pending private message while walking forwards.
    int walked = 0;
    // The walk meets 1, 2, 3, 4, 6 and 7 and cancels the private ones, 1 and 6, writing each back
    // at once.
    for (mscb* m = find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, false); m;
         m = find_mscb(0, 0, 0, nullptr, false)) {
        ++walked;
        if (m->flags & MS_PRIVATE) {
            m->flags = static_cast<uint16_t>((m->flags & ~MS_STATUS) | MS_CANCELLED);
            update_mscb(m);
        }
    }
    EXPECT_EQ(walked, 6);
    EXPECT_EQ(run({FM_MINNUM, 0xFFFF, 1, nullptr, false, {}}), (std::vector<int32_t>{2, 3, 4, 7}));
    EXPECT_EQ(run({FM_MINNUM, 0xFFFF, 1, nullptr, true, {}}), (std::vector<int32_t>{7, 4, 3, 2}));
    // And by another reader of the file.
    store_reset();
    open_mcf();
    EXPECT_EQ(run({FM_MINNUM, 0xFFFF, 1, nullptr, false, {}}), (std::vector<int32_t>{2, 3, 4, 7}));
}

TEST_F(find, a_long_walk_reads_through_many_blocks_both_ways) {
    open_mcf();
    constexpr int n = 3000;
    {
        // Written in one go (a filing per record would commit 3000 times).
        std::string bytes = read_file("MESSAGES/MSDIR.VRD");
        // Every seventh message goes to K9AAA, so 3000 records give 428 matches: 7, 14, ... 2996.
        for (int i = 1; i <= n; ++i) {
            mscb m;
            init_mscb(m, MS_AMTOR | MS_PRIVATE | MS_PENDING, i, i % 7 ? "N1XYZ" : "K9AAA", "",
                      "N0CALL", "");
            m.flags = MS_AMTOR | MS_PRIVATE | MS_PENDING;
            m.dir_pos = i * 128;
            uint8_t b[MSCB_SIZE];
            mscb_encode(m, b);
            bytes.append(reinterpret_cast<char*>(b), MSCB_SIZE);
        }
        // The store is reset before the file is replaced, so the next open_mcf reads the grown
        // file.
        store_reset();
        write_file("MESSAGES/MSDIR.VRD", bytes);
    }
    EXPECT_EQ(open_mcf(), n); // header raised to the records
    std::vector<int32_t> fwd = run({FM_TO, 0xFFFF, 0, "K9AAA", false, {}});
    std::vector<int32_t> back = run({FM_TO, 0xFFFF, 0, "K9AAA", true, {}});
    ASSERT_EQ(fwd.size(), static_cast<size_t>(n / 7));
    EXPECT_EQ(std::vector<int32_t>(back.rbegin(), back.rend()), fwd);
    for (size_t i = 0; i < fwd.size(); ++i) EXPECT_EQ(fwd[i], static_cast<int32_t>(7 * (i + 1)));
    // The first, the last and numbers on both sides of 512 must each be found exactly.
    for (int32_t k : {1, 2, 511, 512, 513, 2999, 3000}) {
        mscb* m = find_mscb(FM_MINNUM, 0xFFFF, k, nullptr, false);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->number, k);
    }
    EXPECT_EQ(find_mscb(FM_MINNUM, 0xFFFF, 3001, nullptr, false), nullptr);
}

} // namespace
