/*
 * Tests the directory search against a 3000-record directory written straight into the file. Each
 * search, run alone through `alone`, gives the reference list. Two searches stepping in turns must
 * each give the same list and leave the other's record alone. A record rewritten through a third
 * search must be seen by both walks. Walks run inside a half-done find_mscb search must not move
 * it. Reopening the directory must end every open search.
 */
#include "store/search.h"

#include "store/find.h"
#include "store/listing.h"
#include "store/test_station.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int records = 3000; // many cache blocks in either direction

// Message i is to K9AAA when i is a multiple of 7, else to N1XYZ; every
// tenth is a bulletin.
class search : public test_station {
  public:
    void SetUp() override {
        test_station::SetUp();
        open_mcf();
        // Written in one go (a filing per record would commit 3000 times).
        std::string bytes = read_file("MESSAGES/MSDIR.VRD");
        for (int i = 1; i <= records; ++i) {
            // Every tenth number is a bulletin and the rest are private. With the name set below,
            // messages 7, 14, 21 and so on go to K9AAA.
            uint16_t flags = MS_AMTOR | MS_PENDING | (i % 10 ? MS_PRIVATE : MS_BULLETIN);
            mscb m;
            init_mscb(m, flags, i, i % 7 ? "N1XYZ" : "K9AAA", "", "N0CALL", "");
            m.flags = flags;
            m.dir_pos = i * 128;
            uint8_t b[MSCB_SIZE];
            mscb_encode(m, b);
            bytes.append(reinterpret_cast<char*>(b), MSCB_SIZE);
        }
        // The store is reset before the file is overwritten, so that nothing still open holds the
        // header-only directory. The reopened directory must then report 3000 as its last message.
        store_reset();
        write_file("MESSAGES/MSDIR.VRD", bytes);
        ASSERT_EQ(open_mcf(), records);
    }

    struct filter {
        uint16_t options, mask;
        int32_t min;
        const char* text;
        bool backwards;
    };
    // The reference list for a filter: one search run to its end with nothing else stepping in
    // between.
    static std::vector<int32_t> alone(const filter& f) {
        mscb_search s;
        std::vector<int32_t> got;
        for (mscb* m = search_start(s, f.options, f.mask, f.min, f.text, f.backwards); m;
             m = search_next(s))
            got.push_back(m->number);
        return got;
    }
};

// These are the fields that would differ if another search's step had overwritten the record a
// pointer refers to.
bool same(const mscb& a, const mscb& b) {
    return a.number == b.number && a.dir_pos == b.dir_pos && a.flags == b.flags &&
           std::strcmp(a.to, b.to) == 0;
}

const search::filter to_k9_fwd{FM_TO, 0xFFFF, 0, "K9AAA", false};
const search::filter to_k9_back{FM_TO, 0xFFFF, 0, "K9AAA", true};
const search::filter all_fwd{FM_MINNUM, 0xFFFF, 1, nullptr, false};
const search::filter all_back{FM_MINNUM, 0xFFFF, 1, nullptr, true};
const search::filter bulletins_from_2000{FM_MINNUM, 0xF2FF, 2000, nullptr, false};

TEST_F(search, two_searches_walk_at_once_each_from_its_own_place_and_record) {
    struct row {
        search::filter a, b;
        // The counts are uneven in some rows so that one search runs well ahead of the other,
        // often in another cache block.
        int a_steps, b_steps; // steps of each between turns
    } rows[] = {
        {to_k9_fwd, to_k9_back, 1, 1}, {all_fwd, all_back, 1, 1},
        {all_fwd, to_k9_fwd, 7, 1},    {all_back, bulletins_from_2000, 1, 3},
        {all_fwd, all_fwd, 1, 1},      {to_k9_back, all_back, 1, 5},
    };
    for (const auto& r : rows) {
        std::vector<int32_t> want_a = alone(r.a), want_b = alone(r.b), got_a, got_b;
        mscb_search a, b;
        mscb* ma = search_start(a, r.a.options, r.a.mask, r.a.min, r.a.text, r.a.backwards);
        mscb* mb = search_start(b, r.b.options, r.b.mask, r.b.min, r.b.text, r.b.backwards);
        while (ma || mb) {
            for (int i = 0; i < r.a_steps && ma; ++i) {
                EXPECT_EQ(ma, &a.rec);
                got_a.push_back(ma->number);
                ma = search_next(a);
            }
            // This takes a copy of a's current record before b steps, to check afterwards that b's
            // steps did not change it.
            mscb kept{};
            if (ma) kept = *ma;
            for (int i = 0; i < r.b_steps && mb; ++i) {
                EXPECT_EQ(mb, &b.rec);
                got_b.push_back(mb->number);
                mb = search_next(b);
            }
            if (ma) {
                EXPECT_TRUE(same(*ma, kept)); // b's steps left a's record alone
            }
        }
        EXPECT_EQ(got_a, want_a) << r.a.options << " / " << r.b.options;
        EXPECT_EQ(got_b, want_b) << r.a.options << " / " << r.b.options;
    }
}

TEST_F(search, a_record_written_during_two_walks_is_read_new_by_both) {
    mscb_search fwd, back;
    mscb* f = search_start(fwd, FM_TO, 0xFFFF, 0, "K9AAA", false);
    mscb* b = search_start(back, FM_TO, 0xFFFF, 0, "K9AAA", true);
    ASSERT_TRUE(f && b);
    // 7 is the first multiple of 7, and 2996 (7 × 428) is the last one at or below 3000.
    EXPECT_EQ(f->number, 7);
    EXPECT_EQ(b->number, 2996);
    // Each walk near 1500, so that each holds a cached block with it.
    while (f && f->number < 1494) f = search_next(fwd);
    while (b && b->number > 1512) b = search_next(back);
    // Message 1500 (to N1XYZ) is readdressed through a third search.
    mscb* m = find_mscb(FM_MINNUM, 0xFFFF, 1500, nullptr, false);
    ASSERT_TRUE(m && m->number == 1500);
    // The forward walk now stands at 1498 (7 × 214), the first K9AAA message from 1494 on. The
    // backward walk stands at 1512 (7 × 216). Message 1500 lies inside both walks' cached blocks,
    // so both must read the rewritten record rather than stale cached bytes.
    std::strcpy(m->to, "K9AAA");
    update_mscb(m);
    std::vector<int32_t> got_f, got_b;
    for (; f && f->number <= 1512; f = search_next(fwd)) got_f.push_back(f->number);
    for (; b && b->number >= 1494; b = search_next(back)) got_b.push_back(b->number);
    // 1500 now appears between 1498 and 1505 in both directions.
    EXPECT_EQ(got_f, (std::vector<int32_t>{1498, 1500, 1505, 1512}));
    EXPECT_EQ(got_b, (std::vector<int32_t>{1512, 1505, 1500, 1498}));
}

// The default search (find_mscb) half way, as a session reading its mail
// through several passes of the main loop; meanwhile the store's own walks run.
TEST_F(search, walks_inside_the_default_search_leave_it_where_it_was) {
    // Each inner walk runs while the default search is stopped half way. count_waiting expects
    // 386: there are 428 multiples of 7 up to 3000, less the 42 multiples of 70, which are
    // bulletins.
    struct inner {
        const char* name;
        std::function<void()> run;
    } inners[] = {
        {"list_to_file",
         [] {
             FILE* f = std::tmpfile();
             list_to_file(f, FM_MINNUM, 0xFFFF, 1, nullptr, "", false);
             std::fclose(f);
         }},
        {"count_waiting", [] { EXPECT_EQ(count_waiting("K9AAA"), 386); }},
        {"bid_used",
         [] {
             char bid[] = "NONE-SUCH";
             EXPECT_FALSE(bid_used(bid));
         }},
        {"a lookup by number",
         [] {
             mscb_search s;
             // Numbers are in order here, so this lookup starts from the binary search at the
             // first record numbered at or above 2500.
             EXPECT_EQ(search_start(s, FM_MINNUM, 0xFFFF, 2500, nullptr, false)->number, 2500);
         }},
    };
    for (const search::filter& outer : {to_k9_fwd, all_back}) {
        std::vector<int32_t> want = alone(outer);
        for (const auto& in : inners) {
            std::vector<int32_t> got;
            mscb* m = find_mscb(outer.options, outer.mask, outer.min, outer.text, outer.backwards);
            // This stops after 100 records, so the default search is left mid-walk. Both outer
            // lists are longer than 100 (428 and 3000), so m is not null when it is dereferenced
            // below.
            for (; m && got.size() < 100; m = find_mscb(0, 0, 0, nullptr, outer.backwards))
                got.push_back(m->number);
            mscb held = *m; // the record the caller is working on
            in.run();
            EXPECT_TRUE(same(*m, held)) << in.name;
            for (; m; m = find_mscb(0, 0, 0, nullptr, outer.backwards)) got.push_back(m->number);
            EXPECT_EQ(got, want) << in.name;
        }
    }
}

TEST_F(search, a_closed_directory_ends_the_searches_open_on_it) {
    mscb_search s;
    ASSERT_NE(search_start(s, FM_MINNUM, 0xFFFF, 1, nullptr, false), nullptr);
    ASSERT_NE(find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, false), nullptr);
    // Opening the already open directory closes it and opens it again. Both the explicit search
    // and the default search must then return null; a new start on the same object begins again at
    // message 1.
    open_mcf(); // the scrub's replacement: closed and opened again
    EXPECT_EQ(search_next(s), nullptr);
    EXPECT_EQ(find_mscb(0, 0, 0, nullptr, false), nullptr);
    EXPECT_EQ(search_start(s, FM_MINNUM, 0xFFFF, 1, nullptr, false)->number, 1);
}

} // namespace
