#include "manager/list_console.h"

#include "manager/store_console_test.h"
#include "store/find.h"
#include "store/listing.h"

#include <cstring>

namespace {

// now is 1991-03-15 16:00:00 GMT.
constexpr int64_t hour = 3600;

class list_console_test : public store_console {
  public:
    mscb make(uint16_t flags, int64_t age, const char* to = "N1XYZ", const char* at = "",
              const char* from = "N0CALL", uint32_t size = 345) {
        mscb m = add(flags, to, at, from);
        m.filed = core.now - age;
        m.size = size;
        update_mscb(&m);
        return m;
    }
};

TEST_F(list_console_test, console_list_pages_every_23_lines_and_quits_on_q) {
    for (int i = 0; i < 30; ++i) make(MS_AMTOR | MS_BULLETIN | MS_STATIC, 0, "ALL");
    make(MS_AMTOR | MS_BULLETIN | MS_STATIC, 0, "PARTIAL", "", "N0CALL", 0); // not shown
    wputs(con.kbd_wdo, "before");
    std::string before = screen_text();

    kb.type("q");
    list_console(FM_MINNUM, 0xFFFF, 1, nullptr);
    EXPECT_TRUE(kb.keys.empty());
    EXPECT_EQ(screen_text(), before); // restored at once
    EXPECT_EQ(wcurrent(), con.kbd_wdo);

    // Any other key goes on, a function key too: 23 + 7 lines and the
    // closing prompt.
    for (uint16_t key : {key_of_char(' '), static_cast<uint16_t>(K_F1)}) {
        kb.push(key);
        kb.type("x"); // the closing key
        list_console(FM_MINNUM, 0xFFFF, 1, nullptr);
        EXPECT_TRUE(kb.keys.empty()) << std::hex << key;
        EXPECT_EQ(kb.starved, 0) << std::hex << key;
        EXPECT_EQ(screen_text(), before);
    }
}

TEST_F(list_console_test, console_list_screens) {
    for (int i = 0; i < 30; ++i) make(MS_AMTOR | MS_BULLETIN | MS_STATIC, 0, "ALL");
    // The screen as it stands at each key wait.
    peeking_keyboard& pk = kb;
    pk.type(" x");
    list_console(FM_MINNUM, 0xFFFF, 1, nullptr);
    ASSERT_EQ(pk.screens.size(), 2u);
    // First page: the newest 23 lines, then the pause prompt on row 24.
    EXPECT_EQ(scr_rows, 25);
    std::string first = pk.screens[0];
    EXPECT_EQ(first.substr(0, 5), "   30");
    EXPECT_NE(first.find("\n    8 B "), std::string::npos);
    EXPECT_NE(first.find("\n*** Press Q to quit or any key to continue..."), std::string::npos);
    EXPECT_EQ(first.find("    7 B "), std::string::npos);
    // The end: the rest and the closing prompt.
    std::string last = pk.screens[1];
    EXPECT_NE(last.find("\n    1 B "), std::string::npos);
    EXPECT_NE(last.find("*** Press any key to return..."), std::string::npos);

    pk.screens.clear();
    pk.type("k");
    list_console(FM_TO, 0xFFFF, 0, "NOBODY");
    ASSERT_EQ(pk.screens.size(), 1u);
    EXPECT_EQ(pk.screens[0].substr(0, 10), "Not Found ");
    EXPECT_NE(pk.screens[0].find("\nPress any key to return..."), std::string::npos);
}

} // namespace
