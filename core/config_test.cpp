/*
 * Checks how the configuration file is read: every case writes one file into a fresh scratch
 * directory, resets the settings and loads them. It then inspects settings, words and core. The
 * fixture installs the PK-232 build, so the per-build defaults are 2400 baud and a 60-second
 * timeout, and it clears TZ so the time-zone word stays GMT. Separate tests cover the file order,
 * the defaults of each build and a missing file.
 */
#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/process.h"
#include "program/reset.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// One table row: the file name picks the personality, text is the whole file, and check runs after
// loading.
struct config_case {
    const char* what;
    const char* file; // ORBE.CNF or TARN.CNF
    std::string text;
    std::function<void()> check;
};

class config : public ::testing::Test {
  protected:
    // TZ is removed so that tz_setup, which load_config calls, leaves the zone word the default
    // case expects.
    void SetUp() override {
        ::unsetenv("TZ");
        build = &build_pk232;
        reset_all();
    }
    // Restoring null makes settings_reset in later tests use its built-in fallback.
    void TearDown() override { build = nullptr; }
};

TEST_F(config, reads_keys_as_the_table_says) {
    const std::string long40(40, 'X');
    const config_case cases[] = {
        {"defaults", "ORBE.CNF", "",
         [] {
             EXPECT_STREQ(settings.signon, "If your need help type 'HELP(CR/LF)'\r\n");
             EXPECT_STREQ(settings.alog, "LOG");
             EXPECT_STREQ(settings.printer, "NONE");
             EXPECT_STREQ(core.remote_call, "****");
             // The default port 1 is stored counted from 0, as load_config does for every port.
             EXPECT_EQ(settings.amtport, 0); // 1, counted from 0
             EXPECT_EQ(settings.amtrate, 2400);
             EXPECT_EQ(settings.almon, 999);
             EXPECT_EQ(settings.maxlines, 60);
             EXPECT_EQ(settings.wdoback, 1);
             EXPECT_EQ(settings.mars, 0);
             EXPECT_STREQ(words.eom_word, "NNNN");
             EXPECT_STREQ(words.over_word, "GA+?");
             EXPECT_STREQ(words.tz_word, "GMT");
         }},
        {"text key keeps case, signon gets CR LF", "ORBE.CNF",
         "signon=Hello There\r\nQTH=Main St, Town\r\nSYSMSG=Net at 20z\n",
         [] {
             // The lower-case key still matches because the key is upper-cased, and the value
             // keeps its case. Then CR LF is appended.
             EXPECT_STREQ(settings.signon, "Hello There\r\n");
             EXPECT_STREQ(settings.qth, "Main St, Town");
             EXPECT_STREQ(settings.sysmsg, "Net at 20z");
         }},
        {"text key needs = right after the key", "ORBE.CNF", "QTH =Somewhere\r\n",
         [] { EXPECT_STREQ(settings.qth, ""); }},
        {"empty signon stays empty", "ORBE.CNF", "SIGNON=\r\n",
         [] { EXPECT_STREQ(settings.signon, ""); }},
        {"word keys: synonyms, blanks around =, blank for =, upper-cased", "ORBE.CNF",
         "station = w1aw\r\nSTASEL wxyz\r\nEXT=p\r\nCALL=k1abc\r\nSELCAL=kabc\r\n",
         [] {
             EXPECT_STREQ(settings.mycall, "W1AW");
             EXPECT_STREQ(settings.myselcal, "WXYZ");
             EXPECT_STREQ(settings.mysuffix, "P");
             EXPECT_STREQ(core.remote_call, "K1ABC");
             EXPECT_STREQ(core.remote_selcal, "KABC");
             // Route and MID were empty, so both take the call.
             EXPECT_STREQ(settings.myroute, "W1AW");
             EXPECT_STREQ(settings.mid, "W1AW");
         }},
        {"40-character word value gives an empty value, number 0", "ORBE.CNF",
         "ALOG=" + long40 + "\r\nMAXLINES=" + long40 + "\r\n",
         [] {
             // A 40-character token ends the split before the value field is filled. The word key
             // gets "" and strtol of "" gives 0.
             EXPECT_STREQ(settings.alog, "");
             EXPECT_EQ(settings.maxlines, 0);
         }},
        {"numbers: sign, stop at non-digit, non-numeric 0, low 16 bits", "ORBE.CNF",
         "AMTPORT=2\r\nALMON=-5\r\nALMOFF=7x\r\nMAXLINES=abc\r\nTUPDATE=65537\r\n",
         [] {
             EXPECT_EQ(settings.amtport, 1);
             EXPECT_EQ(settings.almon, -5);
             EXPECT_EQ(settings.almoff, 7);
             EXPECT_EQ(settings.maxlines, 0);
             // 65537 keeps only its low 16 bits, which give 1.
             EXPECT_EQ(settings.tupdate, 1);
         }},
        {"AMTPORT 0 stays 0, negative is decreased", "ORBE.CNF",
         "AMTPORT=0\r\nERRTHRH=5\r\nAMT-F=2\r\n",
         [] {
             // A port of 0 is the one value the decrement skips.
             EXPECT_EQ(settings.amtport, 0);
             EXPECT_EQ(settings.amt_d, 5);
             EXPECT_EQ(settings.amt_f, 2);
         }},
        {"dot lines and unknown keys are ignored, later lines win", "ORBE.CNF",
         ".\r\n. MYCALL=K9ZZZ\r\nFOO=1\r\nMYCALL=K1AAA\r\nMYCALL=K2BBB\r\n",
         [] { EXPECT_STREQ(settings.mycall, "K2BBB"); }},
        {"7-character call cut to 6 in the personal personality; route and MID first", "ORBE.CNF",
         "MYCALL=KA1BCDE\r\n",
         [] {
             // The call is cut to 6 after the route and MID were copied from the 7-character
             // value.
             EXPECT_STREQ(settings.mycall, "KA1BCD");
             EXPECT_STREQ(words.short_call, "KA1BCD");
             EXPECT_STREQ(settings.myroute, "KA1BCDE");
             EXPECT_STREQ(settings.mid, "KA1BCDE");
         }},
        {"MID cut to 7", "ORBE.CNF", "MYCALL=W1AW\r\nMID=ABCDEFGHIJ\r\n",
         [] { EXPECT_STREQ(settings.mid, "ABCDEFG"); }},
        {"TARN.CNF: message-center words, 7-character call kept, short call drops first",
         "TARN.CNF", "MYCALL=KA1BCDE\r\n",
         [] {
             EXPECT_EQ(settings.mars, 1);
             EXPECT_STREQ(settings.mycall, "KA1BCDE");
             // With mars set, the 7-character call stays whole, and the short call is its last six
             // characters.
             EXPECT_STREQ(words.short_call, "A1BCDE");
             EXPECT_STREQ(words.eom_word, "ZZZZ");
             EXPECT_STREQ(words.logon_word, "ZKB");
             EXPECT_STREQ(words.end_word, "AR");
             EXPECT_STREQ(words.traffic_word, "ATS");
             EXPECT_STREQ(words.over_word, "K +?");
             EXPECT_STREQ(words.tz_word, "Z");
         }},
        {"MARS 0 in TARN.CNF switches the personality back", "TARN.CNF", "MARS=0\r\n",
         [] {
             // TARN.CNF sets mars to 1 before reading, and the file's own MARS=0 overrides it, so
             // neither the words nor the zone change.
             EXPECT_EQ(settings.mars, 0);
             EXPECT_STREQ(words.eom_word, "NNNN");
             EXPECT_STREQ(words.tz_word, "GMT");
         }},
        {"MARS 1 in ORBE.CNF", "ORBE.CNF", "MARS=1\r\n",
         [] { EXPECT_STREQ(words.end_word, "AR"); }},
        {"a line of more than 79 characters is read up to there, its tail skipped", "ORBE.CNF",
         "QTH=" + std::string(75, 'a') + "MYCALL=W9XYZ\r\nALOG=TRAFFIC\r\n",
         [] {
             EXPECT_EQ(std::string(settings.qth), std::string(75, 'a'));
             EXPECT_STREQ(settings.mycall, "");
             EXPECT_STREQ(settings.alog, "TRAFFIC");
         }},
        {"a comment's text past column 79 sets nothing", "ORBE.CNF",
         ". " + std::string(77, '-') + "PRINTER=USERS.VRD\r\nPRINTER=LPT2\r\nLOGLF = 1\r\n",
         [] {
             EXPECT_STREQ(settings.printer, "LPT2");
             EXPECT_EQ(settings.loglf, 1);
         }},
        {"a bare CR ends a line", "ORBE.CNF", "MYCALL=W1AW\rAMTPORT=3\r\rALOG=NONE\rQTH=Town\r",
         [] {
             EXPECT_STREQ(settings.mycall, "W1AW");
             EXPECT_EQ(settings.amtport, 2);
             EXPECT_STREQ(settings.alog, "NONE");
             EXPECT_STREQ(settings.qth, "Town");
         }},
        {"AMTDEV keeps its case", "ORBE.CNF", "AMTDEV=/dev/ttyUSB0\r\n",
         [] { EXPECT_STREQ(settings.amtdev, "/dev/ttyUSB0"); }},
        {"AMTDEV without the blanks an editor leaves after it", "ORBE.CNF",
         "AMTDEV=tcp:host:4001 \t \r\nQTH=Main St  \r\n",
         [] {
             EXPECT_STREQ(settings.amtdev, "tcp:host:4001");
             // Only AMTDEV and NETBIND trim trailing blanks, so QTH keeps its two.
             EXPECT_STREQ(settings.qth, "Main St  "); // other text keys keep them
         }},
        {"PRIVCALL is a word key", "ORBE.CNF", "PRIVCALL=w1aw\r\n",
         [] { EXPECT_STREQ(settings.privcall, "W1AW"); }},
        {"over-long text value is cut to its field", "ORBE.CNF",
         "SYSMSG=" + std::string(72, 's') + "\r\n",
         [] { EXPECT_EQ(std::string(settings.sysmsg).size(), 72u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.write(c.file, c.text);
        // Reset before every case, because SetUp runs once for the whole table.
        settings_reset();
        ASSERT_TRUE(load_config());
        c.check();
    }
}

TEST_F(config, orbe_is_read_before_tarn) {
    scratch_dir d;
    d.write("ORBE.CNF", "MYCALL=W1AAA\r\n");
    d.write("TARN.CNF", "MYCALL=W2BBB\r\n");
    // ORBE.CNF is found first, so TARN.CNF is never opened and mars stays 0.
    ASSERT_TRUE(load_config());
    EXPECT_STREQ(settings.mycall, "W1AAA");
    EXPECT_EQ(settings.mars, 0);
}

TEST_F(config, per_build_defaults) {
    struct row {
        const build_info* b;
        int amtrate, aab, amtortimeout, lowercase, amt_d, amt_f;
    };
    const row rows[] = {
        {&build_pk232, 2400, 0, 60, 0, 0, 0},
        {&build_pci3000, 0, 1, 90, 0, 3, 0},
        {&build_esc, 2400, 1, 90, 0, 0, 1},
        {&build_word, 0, 1, 90, 1, 4, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.b->program);
        // settings_reset reads the installed build, so swapping build before each reset yields
        // that build's defaults.
        build = r.b;
        settings_reset();
        EXPECT_EQ(settings.amtrate, r.amtrate);
        EXPECT_EQ(settings.aab, r.aab);
        EXPECT_EQ(settings.amtortimeout, r.amtortimeout);
        EXPECT_EQ(settings.lowercase, r.lowercase);
        EXPECT_EQ(settings.amt_d, r.amt_d);
        EXPECT_EQ(settings.amt_f, r.amt_f);
    }
    EXPECT_STREQ(build_pk232.version, "2.09");
    EXPECT_STREQ(build_pci3000.version, "2.09");
    EXPECT_STREQ(build_esc.version, "2.08");
    EXPECT_STREQ(build_word.version, "2.08");
    EXPECT_FALSE(build_pk232.bulletins_registered_only);
    EXPECT_TRUE(build_word.bulletins_registered_only);
}

TEST_F(config, no_file_changes_nothing) {
    scratch_dir d;
    // The missing file returns false before mars could be set.
    EXPECT_FALSE(load_config());
    EXPECT_EQ(settings.mars, 0);
}

} // namespace
