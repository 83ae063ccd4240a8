// The list container: walk order, cursor, and that each item dies once.
#include "forward/list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An item that records its name in a shared log when it is destroyed.
struct tracked : ListItem {
    std::string name;
    std::string* log;
    tracked(std::string n, std::string* l) : name(std::move(n)), log(l) {}
    ~tracked() override { *log += name; }
};

std::string name_of(ListItem* i) {
    return i ? static_cast<tracked*>(i)->name : "none";
}

TEST(List, WalksInAppendOrderAndStaysAtTheEnd) {
    std::string log;
    List l;
    EXPECT_EQ(list_first(l), nullptr);
    EXPECT_EQ(list_next(l), nullptr);
    for (const char* n : {"X", "Y", "Z"}) list_append(l, std::make_unique<tracked>(n, &log));
    EXPECT_EQ(l.count, 3u);
    std::string walk = name_of(list_first(l));
    for (int i = 0; i < 4; ++i) walk += name_of(list_next(l));
    EXPECT_EQ(walk, "XYZnonenone");
}

TEST(List, AppendingDuringAWalkMovesTheCursor) {
    std::string log;
    List l;
    for (const char* n : {"A", "B", "C", "D"}) list_append(l, std::make_unique<tracked>(n, &log));
    EXPECT_EQ(name_of(list_first(l)), "A");
    list_append(l, std::make_unique<tracked>("E", &log));
    // The cursor now rests on the former last node D.
    EXPECT_EQ(name_of(list_next(l)), "E");
}

TEST(List, DestroyDeletesEachItemOnceInOrder) {
    std::string log;
    {
        List l;
        for (const char* n : {"1", "2", "3"}) list_append(l, std::make_unique<tracked>(n, &log));
        list_destroy(l);
        EXPECT_EQ(log, "123");
        EXPECT_EQ(l.count, 0u);
        EXPECT_EQ(list_first(l), nullptr);
        list_destroy(l); // a second destroy finds nothing to free
        list_append(l, std::make_unique<tracked>("4", &log));
    } // the list's own end frees what is left
    EXPECT_EQ(log, "1234");
}

TEST(List, DestroyWithTheListReleasesBoth) {
    struct sub_list : List {
        int extra = 7;
    };
    std::string log;
    auto l = std::make_unique<sub_list>();
    list_append(*l, std::make_unique<tracked>("q", &log));
    list_destroy(l);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(log, "q");
    list_destroy(l); // nothing left: no effect
}

} // namespace
