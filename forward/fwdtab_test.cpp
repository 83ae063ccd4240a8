// The forwarding table: loading FORWARD.VRD, key comparison and routing.
#include "forward/fwdtab.h"

#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a table in memory without fwdtab_load, so its lines are neither upper-cased nor filtered
// by length; loaded is set when any line is given.
std::unique_ptr<FwdTable> table_of(const std::vector<const char*>& lines) {
    auto t = std::make_unique<FwdTable>();
    for (const char* l : lines) list_append(*t, std::make_unique<FwdEntry>(l));
    t->loaded = !lines.empty();
    return t;
}

using entries = std::vector<std::pair<std::string, std::string>>;

// The table's (key, destinations) in file order.
entries entries_of(FwdTable& t) {
    entries got;
    // Walks the table with its own cursor, which fwdtab_find also moves.
    for (ListItem* i = list_first(t); i; i = list_next(t)) {
        auto* e = static_cast<FwdEntry*>(i);
        got.emplace_back(e->key, e->dest);
    }
    return got;
}

struct route_row {
    std::vector<const char*> table;
    const char* neighbour;
    const char* to;
    const char* at;
    bool expected;
};

TEST(Routing, DecisionOrder) {
    const std::vector<const char*> neng = {"#NENG.CT N1XYZ K1ABC"};
    const std::vector<const char*> first_wins = {"N2* N1XYZ", "#NENG.CT K1ABC"};
    // Several rows test the order of decisions. With "N2ABC W2XX" first, the component N2ABC is
    // found before "#NENG.MA" is reached, so it decides. With "USA N1XYZ", the "#NENG.MA"
    // designator comes first and is final with no entry. "W2ZZZ K9AAA" does not name N1XYZ, so the
    // address "N2ABC.USA" decides.
    const route_row rows[] = {
        // A "#" designator with its area decides, and is final.
        {neng, "K1ABC", "W2ZZZ", "N2ABC.#NENG.CT.USA.NA", true},
        {neng, "N1XYZ", "W2ZZZ", "N2ABC.#NENG.CT.USA.NA", true},
        {neng, "W2XX", "W2ZZZ", "N2ABC.#NENG.CT.USA.NA", false},
        {neng, "N1XYZ", "W2ZZZ", "N2ABC.#NENG.MA.USA.NA", false},
        {neng, "K1ABC", "W2ZZZ", "N2ABC.#NENG.MA.USA.NA", false},
        {{"N2ABC W2XX", "#NENG.CT N1XYZ"}, "W2XX", "W2ZZZ", "N2ABC.#NENG.MA.USA.NA", true},
        {{"USA N1XYZ"}, "N1XYZ", "W2ZZZ", "N2ABC.#NENG.MA.USA.NA", false},
        // The first component found is final.
        {first_wins, "N1XYZ", "W2ZZZ", "N2ABC.#NENG.CT", true},
        {first_wins, "K1ABC", "W2ZZZ", "N2ABC.#NENG.CT", false},
        // Components that match nothing pass to the next one.
        {{"USA N1XYZ"}, "N1XYZ", "W2ZZZ", "N2ABC.USA.NA", true},
        {{"USA N1XYZ"}, "N1XYZ", "W2ZZZ", "N2ABC.CAN.NA", false},
        // The addressee itself is the neighbour; this station keeps its own.
        {{}, "N1XYZ", "N1XYZ", "", true},
        {{"W9OWN N1XYZ"}, "N1XYZ", "W9OWN", "N1XYZ", false},
        {{}, "n1xyz", "n1xyz", "", true}, // compared upper-cased
        // An entry for the addressee decides only when it names the neighbour.
        {{"W2ZZZ N1XYZ"}, "N1XYZ", "W2ZZZ", "", true},
        {{"W2ZZZ K9AAA", "USA N1XYZ"}, "N1XYZ", "W2ZZZ", "N2ABC.USA", true},
        {{"W2Z* N1XYZ"}, "N1XYZ", "W2ZZZ", "", false}, // a call is compared exactly
        // Numeric addressees are compared with wildcards.
        {{"060* N1XYZ"}, "N1XYZ", "06001", "", true},
        {{"06001 N1XYZ"}, "N1XYZ", "06001", "", true},
        {{"060 N1XYZ"}, "N1XYZ", "06001", "", false},
        // Destinations are whole calls: a neighbour inside another call is
        // not named.
        {{"N2* N1XYZ2"}, "N1XYZ", "W2ZZZ", "N2ABC", false},
        {{"#NENG.CT K1ABC"}, "K1AB", "W2ZZZ", "N2ABC.#NENG.CT", false},
        {{"W2ZZZ XK1AB"}, "K1AB", "W2ZZZ", "", false},
        {{"N2* K1ABC \tN1XYZ\t"}, "N1XYZ", "W2ZZZ", "N2ABC", true},
        // Nothing to decide with.
        {{"N2* N1XYZ"}, "N1XYZ", "", "N2ABC", false},
        {{"N2* N1XYZ"}, "", "W2ZZZ", "N2ABC", false},
        {{"N2* N1XYZ"}, "N1XYZ", "W2ZZZ", "", false},
        // A line without destinations sends nowhere, and is still final.
        {{"N2ABC", "NA N1XYZ"}, "N1XYZ", "W2ZZZ", "N2ABC.NA", false},
    };
    // The own-call row depends on mycall being W9OWN.
    settings_reset();
    std::strcpy(settings.mycall, "W9OWN");
    for (const auto& r : rows) {
        auto t = table_of(r.table);
        // route_ok upper-cases in place, so each literal is copied into a writable buffer first;
        // the longest text, "N2ABC.#NENG.CT.USA.NA", fits in 48.
        char to[16], at[48], nb[16];
        std::strcpy(to, r.to);
        std::strcpy(at, r.at);
        std::strcpy(nb, r.neighbour);
        EXPECT_EQ(route_ok(*t, to, at, nb), r.expected)
            << "to " << r.to << " at " << r.at << " for " << r.neighbour;
    }
}

// "0600*" matches "06001" even without wildcard because the key is all digits. "N1*" does not
// match "N1" because the key ends where the star stands. A 16-character entry is cut to 14, so the
// full 16-character key fails at position 14 while the exact 14-character key passes strcmp.
TEST(Routing, KeyComparison) {
    struct row {
        const char* entry;
        const char* key;
        bool wildcard;
        bool expected;
    } rows[] = {
        {"N1XYZ", "N1XYZ", false, true},
        {"N1XYZ", "N1XY", false, false},
        {"N1*", "N1XYZ", false, false},
        {"N1*", "N1XYZ", true, true},
        {"N1*", "N1", true, false},
        {"N1XYZ", "N1XY", true, false},
        {"0600*", "06001", false, true},
        {"06001", "060012", false, false},
        {"*", "ANYTHING", true, true},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", true, true},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true, false}, // cut entry key
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMN", false, true},
    };
    for (const auto& r : rows) {
        FwdEntry e(r.entry);
        EXPECT_EQ(entry_match(e, r.key, r.wildcard), r.expected)
            << r.entry << " vs " << r.key << " wildcard " << r.wildcard;
    }
}

// With wildcard, "N1*" comes first in file order and wins; without it, strcmp skips "N1*", so the
// exact "N1XYZ" line is found.
TEST(Routing, FindTakesTheFirstMatchInFileOrder) {
    auto t = table_of({"N1* FIRST", "N1XYZ SECOND"});
    FwdEntry* e = fwdtab_find(*t, "N1XYZ", true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dest, "FIRST");
    e = fwdtab_find(*t, "N1XYZ", false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dest, "SECOND");
    EXPECT_EQ(fwdtab_find(*t, "W1AW", true), nullptr);
}

// The table is loaded from this file. "N1XYZ" (5 characters) and "ABCDEF" (6) are dropped and
// "060* N1" (7) is kept. The long key is cut to "VERYLONGADDRES". "NODESTINATION" is kept with
// empty destinations. The tab ends the key "W2ZZZ". The blank line is dropped, line ends are
// stripped, and reading stops at the 0x1A byte, so "AFTER THE END OF FILE" never loads.
TEST(ForwardFile, LoadsEntriesAndSkipsShortAndCommentLines) {
    fs::path file = fs::temp_directory_path() / "hfmbx_fwdtab_test_Forward.vrd";
    std::string long_dest(300, 'K');
    {
        std::ofstream f(file, std::ios::binary);
        f << ". comment line here\r\n"
          << "N1XYZ\r\n"                // 5 characters: ignored
          << "060* N1\r\n"              // exactly 7 characters
          << "ABCDEF\r\n"               // exactly 6: ignored
          << "#neng.ct n1xyz k1abc\r\n" // upper-cased
          << "VERYLONGADDRESSKEY w1aw\r\n"
          << "NODESTINATION\r\n"
          << "w2zzz\t" << long_dest << "\n"
          << "\r\n"
          << "LAST N9LAST\x1A"
          << "AFTER THE END OF FILE\r\n";
    }
    auto t = fwdtab_load(file.c_str());
    fs::remove(file);
    EXPECT_EQ(t->loaded, 1);
    const entries want = {
        {"060*", "N1"},        {"#NENG.CT", "N1XYZ K1ABC"}, {"VERYLONGADDRES", "W1AW"},
        {"NODESTINATION", ""}, {"W2ZZZ", long_dest},        {"LAST", "N9LAST"},
    };
    EXPECT_EQ(entries_of(*t), want);
}

TEST(ForwardFile, NulBytesAreDroppedAndNoLineRunsIntoTheNext) {
    fs::path file = fs::temp_directory_path() / "hfmbx_fwdtab_test_nul.vrd";
    {
        std::ofstream f(file, std::ios::binary);
        using namespace std::string_literals;
        // Each NUL is dropped inside its own line: "N1\0XYZ" becomes "N1XYZ", and the line holding
        // only a NUL becomes empty and is skipped. W1AW still loads as its own entry.
        f << "N2ABC N1\0XYZ\r\n"s
          << "K9*\0\0 K9XYZ\r\n"s
          << "\0\r\n"s
          << "W1AW N1XYZ\r\n";
    }
    auto t = fwdtab_load(file.c_str());
    fs::remove(file);
    const entries want = {{"N2ABC", "N1XYZ"}, {"K9*", "K9XYZ"}, {"W1AW", "N1XYZ"}};
    EXPECT_EQ(entries_of(*t), want);
}

TEST(ForwardFile, MissingOrEmptyFileGivesAnEmptyTable) {
    fs::path file = fs::temp_directory_path() / "hfmbx_fwdtab_test_empty.vrd";
    fs::remove(file);
    auto t = fwdtab_load(file.c_str());
    // A file that cannot be opened gives loaded 0 and no items.
    EXPECT_EQ(t->loaded, 0);
    EXPECT_EQ(t->count, 0u);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded; a comment and a 5-character line leave loaded at 0.
    std::ofstream(file) << ". only a comment\nshort\n";
    t = fwdtab_load(file.c_str());
    fs::remove(file);
    EXPECT_EQ(t->loaded, 0);
}

} // namespace
