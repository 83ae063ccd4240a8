// Calls, commands, configuration keys and operator file names are
// upper-cased and compared as ASCII letters whatever the locale the station
// runs in: in a Turkish locale the C library keeps 'i' small, so "login"
// would never be LOGIN.
#include "core/build.h"
#include "core/fields.h"
#include "core/settings.h"
#include "platform/dosfile.h"
#include "store/find.h"
#include "store/intercept.h"
#include "store/test_station.h"
#include "tests/support/turkish_locale.h"

#include <cstring>

namespace {

class ascii_letters : public test_station {
  protected:
    turkish_locale tr;
    void SetUp() override {
        if (!tr.active()) GTEST_SKIP() << "the host can neither find nor make tr_TR.UTF-8";
        test_station::SetUp();
    }
};

TEST_F(ascii_letters, commands_and_calls_upper_case_and_compare) {
    parsed_line p;
    parse_fields("login w1aw list", p, " ");
    ASSERT_EQ(p.count, 3);
    EXPECT_STREQ(p.field[0], "LOGIN");
    EXPECT_STREQ(p.field[1], "W1AW");
    EXPECT_STREQ(p.field[2], "LIST");
    EXPECT_TRUE(equal_nocase("login", "LOGIN"));
    EXPECT_FALSE(equal_nocase("login", "LOGON"));
    char call[] = "k1iw";
    upcase(call);
    EXPECT_STREQ(call, "K1IW");
    // Other letters of the upper half stay as they are.
    char pc[] = "\x81\x94i";
    upcase(pc);
    EXPECT_STREQ(pc, "\x81\x94I");
}

TEST_F(ascii_letters, configuration_keys_in_any_case) {
    build = &build_pk232;
    write_file("ORBE.CNF", "privcall=w1iw\r\nsignon=Hi there\r\nMyCall=k1iw\r\n");
    ASSERT_TRUE(load_config());
    build = nullptr;
    EXPECT_STREQ(settings.privcall, "W1IW");
    EXPECT_STREQ(settings.signon, "Hi there\r\n");
    EXPECT_STREQ(settings.mycall, "K1IW");
}

TEST_F(ascii_letters, operator_files_found_in_any_case) {
    write_file("info", "station info\r\n");
    EXPECT_EQ(dos_find_nocase("INFO"), "info");
    write_file("intrcpt.vrd", "w1iw N2ABC.#NENG\r\n");
    open_mcf();
    mscb m = add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1IW", "");
    mscb* r = find_mscb(FM_MINNUM, 0xFFFF, m.number, nullptr, false);
    apply_intercept(r);
    EXPECT_STREQ(r->at, "N2ABC.#NENG");
}

} // namespace
