// The network driver on a fake network in a scratch station: the link comes
// up only after the proof, a second caller is busy, the per-address limit,
// the time-outs, the line handling on the way in and out, and the radio's
// codes that send nothing.
#include "controller/ctl_test_support.h"
#include "controller/dial.h"
#include "controller/tcp/netusers.h"
#include "controller/tcp/password.h"
#include "controller/tcp/tcp.h"
#include "core/build.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/netsock.h"
#include "program/reset.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Collects every text the driver passes to ctl_hooks.show. SetUp clears it and installs a hook
// that appends to it, so tests search it for expected messages and check that no password ever
// shows up.
std::string shown;

class tcp_driver_test : public ::testing::Test, protected ctl_test_support {
  protected:
    scratch_dir dir;
    fake_net net;
    fake_clock clk;
    // SetUp swaps the global build for build_tcp and TearDown puts this one back, so tests outside
    // this fixture keep the build they had.
    const build_info* saved_build = nullptr;

    // The fake net and clock are installed before ctl_init so the listener and every time check
    // use them. NETUSERS is written before ctl_init because a missing or loosely protected file
    // leaves the driver without a listener. core.now starts at a fixed 1000 so the time limits and
    // per-address counts follow from plain arithmetic.
    void SetUp() override {
        saved_build = build;
        build = &build_tcp;
        ctl_install(build->driver);
        reset_all();
        settings.alog[0] = 0;
        settings.amtport = 0;
        core.now = 1000;
        shown.clear();
        ctl_hooks.show = [](const char* t) { shown += t; };
        net_install(&net);
        clock_install(&clk);
        write_users({{"W1ABC", "secret"}, {"K9XYZ", "other pw"}});
        ctl_init();
        ctl_poll(); // the listener's notice
    }
    // Runs SetUp in reverse. tcp_reset comes first, while the fake net is still installed, so the
    // driver's connections are dropped through it before the net is removed.
    void TearDown() override {
        tcp_reset();
        ctl_hooks.show = nullptr;
        build = saved_build;
        ctl_install(nullptr);
        clock_install(nullptr);
        net_install(nullptr);
    }
    // Only pw_hash of each password is stored, never the plain text. An ASSERT inside this void
    // helper ends only the helper, not the calling test. Calls are stored in upper case while
    // login() answers "w1abc", so the driver must match calls without regard to case.
    static void write_users(std::initializer_list<std::pair<const char*, const char*>> users) {
        std::vector<net_entry> e;
        for (auto& [call, pw] : users) e.push_back({call, pw_hash(pw)});
        std::string why;
        ASSERT_TRUE(net_file_write(NETUSERS_FILE, e, why)) << why;
    }
    // The default of three rounds lets one test step carry a connection through accept, read and
    // reply. ManyAddressesKeepTheTableBounded uses single rounds instead.
    void poll(int n = 3) {
        for (int i = 0; i < n; ++i) ctl_poll();
    }
    // A caller connects and proves its call.
    int login(const char* call = "w1abc", const char* pw = "secret") {
        // Both answers go in one feed, each ended by CR LF. The final take discards the prompts,
        // so the caller's next take sees only output that comes after the login. The handle is
        // returned for later feeds and takes.
        int h = net.test_connect();
        poll();
        net.feed(h, std::string(call) + "\r\n" + pw + "\r\n");
        poll();
        net.take(h);
        return h;
    }
};

TEST_F(tcp_driver_test, ListensWhereTheSettingsSay) {
    EXPECT_TRUE(net.listening);
    EXPECT_EQ(net.addr, "127.0.0.1");
    EXPECT_EQ(net.port, 7300);
    EXPECT_NE(shown.find("Listening on 127.0.0.1 port 7300"), std::string::npos) << shown;
}

// In each row the file is first written whole and then broken. For the first row the expected mode
// is 0604: the write leaves 0600, and adding others_read (0004) gives 0604.
TEST_F(tcp_driver_test, NoListenerWhileOthersMayReadNetusers) {
    struct row {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const row rows[] = {
        {"readable by others",
         [] {
             std::filesystem::permissions(NETUSERS_FILE, std::filesystem::perms::others_read,
                                          std::filesystem::perm_options::add);
         },
         "NETUSERS may be read by others (mode 0604): chmod 600 NETUSERS"},
        {"missing", [] { std::filesystem::remove(NETUSERS_FILE); }, "NETUSERS: No such file"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Resetting the driver and replacing the fake net clears the listener left by SetUp, so a
        // listener found in this row would have been opened by this row's ctl_init.
        tcp_reset();
        net = fake_net{};
        shown.clear();
        write_users({{"W1ABC", "secret"}});
        r.make();
        ctl_init();
        ctl_poll();
        EXPECT_FALSE(net.listening);
        EXPECT_NE(shown.find(std::string("Not listening: ") + r.says), std::string::npos) << shown;
    }
}

TEST_F(tcp_driver_test, TheLinkComesUpOnlyAfterTheProof) {
    int h = net.test_connect();
    poll();
    EXPECT_EQ(net.take(h), "Call: ");
    net.feed(h, "w1abc\r\n");
    poll();
    EXPECT_EQ(net.take(h), "Password: ");
    // LM_FEC is the no-link state. Giving the call alone must not start the link.
    EXPECT_EQ(lnk.link_mode, LM_FEC) << "no link before the password";
    net.feed(h, "secret\r\n");
    poll();
    EXPECT_EQ(lnk.link_mode, LM_ARQ);
    EXPECT_EQ(lnk.link_status, LS_IDL);
    EXPECT_STREQ(lnk.net_call, "W1ABC");
    EXPECT_EQ(drain_rx(), "") << "nothing of the proof reaches the session";
    EXPECT_EQ(shown.find("secret"), std::string::npos);

    // The who-are-you is answered with the proved call.
    ctl_putc(0x0F);
    EXPECT_EQ(drain_rx(), "W1ABC+?\n");
    EXPECT_EQ(net.take(h), "\r\n");

    // The caller hangs up: the link is lost.
    net.conns[h].peer_closed = true;
    poll();
    EXPECT_EQ(lnk.link_mode, LM_FEC);
    EXPECT_EQ(lnk.link_status, LS_SBY);
    EXPECT_STREQ(lnk.net_call, "");
}

TEST_F(tcp_driver_test, WrongAnswersEndTheConnectionAfterTheThird) {
    struct row {
        const char* name;
        const char* call;
        const char* pw;
    };
    const row rows[] = {
        {"wrong password", "W1ABC", "secreT"},
        {"another user's password", "W1ABC", "other pw"},
        {"call without a NETUSERS line", "N0NE", "secret"},
        {"empty password", "W1ABC", ""},
        {"no call: garbage", "W1-ABC", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        int h = net.test_connect();
        poll();
        net.take(h);
        // For rows with a password, each attempt prompts "Password: " and then refuses. A
        // malformed call is refused before any password prompt. "Call: " follows the first two
        // refusals only, and the poll after the third refusal closes the connection.
        for (int i = 1; i <= 3; ++i) {
            net.feed(h, std::string(r.call) + "\r\n" + (r.pw ? std::string(r.pw) + "\r\n" : ""));
            poll();
            EXPECT_EQ(lnk.link_mode, LM_FEC);
            const std::string asked = r.pw ? "Password: " : "";
            EXPECT_EQ(net.take(h),
                      i < 3 ? asked + "Login incorrect\r\nCall: " : asked + "Login incorrect\r\n")
                << i;
        }
        poll();
        EXPECT_TRUE(net.conns[h].closed);
        // Rows with no password text search for "\x01" instead, because find of an empty string
        // returns 0 and would always fail the check.
        EXPECT_EQ(shown.find(r.pw && r.pw[0] ? r.pw : "\x01"), std::string::npos)
            << "no answer is ever shown";
        EXPECT_EQ(drain_rx(), "");
    }
}

TEST_F(tcp_driver_test, ASecondCallerIsBusyAndTheFirstKeepsItsLink) {
    int first = login();
    ASSERT_EQ(lnk.link_mode, LM_ARQ);
    // The second caller comes from another address, so the per-address limit plays no part in its
    // refusal.
    int second = net.test_connect("192.0.2.7");
    poll();
    EXPECT_EQ(net.take(second), "Busy\r\n");
    EXPECT_TRUE(net.conns[second].closed);
    EXPECT_FALSE(net.conns[first].closed);
    EXPECT_EQ(lnk.link_mode, LM_ARQ);
}

// All six connections happen at now = 1000. The first five get a prompt, the sixth is closed
// silently, and a second address is unaffected. At 1061 the first address is let in again.
TEST_F(tcp_driver_test, FiveConnectionsAMinuteFromOneAddress) {
    for (int i = 0; i < 5; ++i) {
        int h = net.test_connect("198.51.100.9");
        poll();
        EXPECT_EQ(net.take(h), "Call: ") << i;
        net.conns[h].peer_closed = true;
        poll();
    }
    int sixth = net.test_connect("198.51.100.9");
    poll();
    EXPECT_TRUE(net.conns[sixth].closed);
    EXPECT_EQ(net.take(sixth), "") << "closed at once, without a word";
    int other = net.test_connect("198.51.100.10");
    poll();
    EXPECT_EQ(net.take(other), "Call: ") << "another address is not held up";
    net.conns[other].peer_closed = true;
    poll();
    core.now += 61;
    int later = net.test_connect("198.51.100.9");
    poll();
    EXPECT_EQ(net.take(later), "Call: ") << "a minute later";
}

// core.now never moves here, so every connection falls within the same minute. With three times as
// many addresses as net_rate_slots, each address still gets five prompts and its sixth is refused.
TEST_F(tcp_driver_test, ManyAddressesKeepTheTableBounded) {
    // More addresses than the table holds: each still gets its five.
    for (int a = 0; a < 3 * net_rate_slots; ++a) {
        const std::string addr = "203.0.113." + std::to_string(a);
        for (int i = 0; i < 6; ++i) {
            int h = net.test_connect(addr);
            poll(1);
            EXPECT_EQ(net.take(h), i < 5 ? "Call: " : "") << addr << " " << i;
            net.conns[h].peer_closed = true;
            poll(1);
        }
    }
}

TEST_F(tcp_driver_test, TimeLimits) {
    // No answer to a prompt within 60 s.
    int h = net.test_connect();
    poll();
    net.feed(h, "W1ABC\r\n");
    poll();
    net.take(h);
    // One second short of TCP_ANSWER_TIME the connection stays open. The next second ends it with
    // a CR LF, "Login incorrect" and a close.
    core.now += TCP_ANSWER_TIME - 1;
    poll();
    EXPECT_FALSE(net.conns[h].closed);
    core.now += 1;
    poll();
    EXPECT_EQ(net.take(h), "\r\nLogin incorrect\r\n");
    EXPECT_TRUE(net.conns[h].closed);

    // Bytes that never make a line do not keep a caller waiting at the prompt.
    h = net.test_connect("192.0.2.2");
    poll();
    // One byte arrives each second with no line end. After TCP_ANSWER_TIME seconds the connection
    // is closed, so partial input does not restart the answer timer.
    for (int i = 0; i < TCP_ANSWER_TIME; ++i) {
        net.feed(h, "x");
        ++core.now;
        poll();
    }
    EXPECT_TRUE(net.conns[h].closed);

    // After the login the program's watchdog ends the link with ESC A.
    h = login();
    ASSERT_EQ(lnk.link_mode, LM_ARQ);
    // ESC A from the program closes the caller and drops the link within the call itself, with no
    // poll.
    ctl_puts("\033A");
    EXPECT_TRUE(net.conns[h].closed);
    EXPECT_EQ(lnk.link_mode, LM_FEC);
}

TEST_F(tcp_driver_test, ReceivedLinesAreCleanedAndTheTurnFollowsPlusQuery) {
    struct row {
        const char* name;
        std::string in;
        std::string rx;
    };
    // 100 characters are cut at 79, giving lines of 79 and 21.
    const std::string long_line(100, 'A');
    // In the endless subnegotiation row, 64 of the 200 'x' bytes are eaten and the remaining 136
    // are cut into 79 + 57.
    const row rows[] = {
        {"CR LF", "L\r\n", "L\n"},
        {"lone LF", "L\n", "L\n"},
        {"CR NUL", std::string("L\r\0", 3), "L\n"},
        {"lone CR", "L\rR 1\r", "L\nR 1\n"},
        {"telnet negotiation", "\xff\xfb\x01L\xff\xfd\x03\r\n", "L\n"},
        {"telnet subnegotiation", std::string("\xff\xfa\x18\x00xterm\xff\xf0L\r\n", 14), "L\n"},
        {"IAC IAC (a data 0xFF) is dropped", "\xff\xffL\r\n", "L\n"},
        {"a subnegotiation that never ends stops eating input after 64 bytes",
         "\xff\xfa" + std::string(200, 'x') + "\r\nL\r\n",
         std::string(79, 'x') + "\n" + std::string(57, 'x') + "\nL\n"},
        {"NUL, control bytes and binary", std::string("L\0\x01\x1b\x80\xfe\x7f\t\r\n", 10), "L\n"},
        {"a long line is cut as on the air", long_line + "\r\n",
         std::string(79, 'A') + "\n" + std::string(21, 'A') + "\n"},
    };
    int h = login();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Before each row the mailbox sends "GA+?", which ends its turn. drain_echo empties the
        // echo so it does not pile up across rows.
        ctl_putc(0x03);
        ctl_puts("GA+?");
        poll();
        EXPECT_EQ(net.take(h), "GA+?");
        EXPECT_EQ(lnk.sending, 0) << "the mailbox's +? ends its turn";
        drain_echo();
        net.feed(h, r.in);
        poll();
        EXPECT_EQ(drain_rx(), r.rx);
        EXPECT_EQ(lnk.sending, 0) << "the caller held the turn while its text came";
    }
    // The caller's "+?" hands the turn to the mailbox, as on the air.
    net.feed(h, "L+?\r\n");
    poll();
    EXPECT_EQ(drain_rx(), "L+?\n");
    EXPECT_EQ(lnk.sending, 1);
}

TEST_F(tcp_driver_test, TheMailboxTextGoesWithCrLfAndIsEchoed) {
    int h = login();
    ctl_putc(0x03);
    // Each lone "\n" goes out as "\r\n", and an existing "\r\n" is kept as it is. A run of line
    // feeds is cut to two: "Line\r\n\n\n\n" becomes "Line\r\n\r\n". The echo matches the bytes
    // written.
    ctl_puts("QRU\nLine\r\n\n\n\nGA+?");
    poll();
    EXPECT_EQ(net.take(h), "QRU\r\nLine\r\n\r\nGA+?") << "at most two line feeds in a row";
    EXPECT_EQ(drain_echo(), "QRU\r\nLine\r\n\r\nGA+?");
    EXPECT_EQ(lnk.link_status, LS_IDL);

    // The end code closes once what came before it is written.
    ctl_puts("SK\n\004");
    poll();
    EXPECT_EQ(net.take(h), "SK\r\n");
    EXPECT_TRUE(net.conns[h].closed);
    EXPECT_EQ(lnk.link_mode, LM_FEC);
}

TEST_F(tcp_driver_test, RadioCodesSendNothingAndSaySo) {
    struct row {
        const char* name;
        std::string codes;
        const char* says;
    };
    const row rows[] = {
        {"FEC", "\002", "No FEC on a network link"},
        {"carrier test", "\033R\002", "No carrier test on a network link"},
        {"monitor", "\033A\006", "No monitoring on a network link"},
    };
    int h = login();
    ctl_putc(0x03);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Only the monitor row logs in again. Its ESC A ends that fresh link, which is why it
        // alone expects LM_FEC afterwards.
        if (r.codes.find('\033') != std::string::npos && r.codes[1] == 'A') h = login();
        shown.clear();
        ctl_puts(r.codes.c_str());
        poll();
        EXPECT_EQ(net.take(h), "");
        EXPECT_NE(shown.find(r.says), std::string::npos) << shown;
        EXPECT_EQ(lnk.link_mode, r.codes[1] == 'A' ? LM_FEC : LM_ARQ);
    }
}

// Tab C and D: the call goes to the partner's address, and this station
// proves its own call there with the password of NETPARTNERS.
TEST_F(tcp_driver_test, CallingAPartnerProvesThisStationsCall) {
    std::strcpy(settings.mycall, "K9ABC");
    std::string why;
    // Each NETPARTNERS entry holds "HOST:PORT" followed by the password to give. N0ADDR's entry
    // has no port, which the last row expects to be refused.
    ASSERT_TRUE(net_file_write(
        NETPARTNERS_FILE,
        {{"W1XYZ", "198.51.100.1:7301 our pass word"}, {"N0ADDR", "nowhere our pass word"}}, why))
        << why;
    struct row {
        const char* name;
        const char* call;
        const char* typed_addr; // in the call dialog
        const char* partner;    // what the partner says
        const char* peer;       // where the call went; empty: nowhere
        bool linked;
        const char* says;
    };
    const row rows[] = {
        {"proved", "W1XYZ", "", "Call: |Password: |\r\n", "198.51.100.1:7301", true,
         "Link to W1XYZ (198.51.100.1:7301)"},
        {"the dialog's address", "W1XYZ", "127.0.0.1:7400", "Call: |Password: |\r\n",
         "127.0.0.1:7400", true, "Link to W1XYZ"},
        {"wrong password", "W1XYZ", "", "Call: |Password: |Login incorrect\r\nCall: ",
         "198.51.100.1:7301", false, "W1XYZ refused the call: Login incorrect"},
        {"busy", "W1XYZ", "", "Busy\r\n", "198.51.100.1:7301", false,
         "W1XYZ refused the call: Busy"},
        {"silent partner", "W1XYZ", "", "", "198.51.100.1:7301", false, "No link to W1XYZ"},
        {"no line", "K1ABC", "", "", "", false, "Not called: no NETPARTNERS line for K1ABC"},
        {"no address", "N0ADDR", "", "", "", false, "Not called: N0ADDR needs HOST:PORT"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        shown.clear();
        const int before = net.connects;
        std::strcpy(core.remote_call, r.call);
        std::strcpy(ctl_dial_addr, r.typed_addr);
        // The call placed is core.remote_call, not the typed WXYZ: the K1ABC row reports a missing
        // line for K1ABC. A non-empty ctl_dial_addr replaces the NETPARTNERS address, as in the
        // dialog row.
        ctl_puts("\001WXYZ\r");
        poll();
        if (!r.peer[0]) {
            EXPECT_EQ(net.connects, before);
        } else {
            ASSERT_EQ(net.connects, before + 1);
            // The newest connection's handle is net.next - 1.
            const int h = net.next - 1;
            EXPECT_EQ(net.conns[h].peer, r.peer);
            std::string said = r.partner;
            std::string sent;
            // The partner's script is fed piece by piece, split at '|', with a poll after each
            // piece and everything written collected. For example, "Call: |Password: |\r\n" is
            // three feeds. When no '|' is left, erase(0, npos) empties the script and the loop
            // ends.
            for (size_t at = 0; !said.empty();
                 said.erase(0, at == std::string::npos ? at : at + 1)) {
                at = said.find('|');
                net.feed(h, said.substr(0, at));
                poll();
                sent += net.take(h);
            }
            if (r.linked) {
                EXPECT_EQ(sent, "K9ABC\r\nour pass word\r\n");
            }
            if (std::string(r.name) == "silent partner") {
                // A silent partner is given up on only once TCP_ANSWER_TIME has passed.
                core.now += TCP_ANSWER_TIME;
                poll();
            }
            EXPECT_EQ(net.conns[h].closed, !r.linked);
        }
        EXPECT_EQ(lnk.link_mode, r.linked ? LM_ARQ : LM_FEC);
        if (r.linked) {
            EXPECT_STREQ(lnk.net_call, "W1XYZ");
        }
        EXPECT_NE(shown.find(r.says), std::string::npos) << shown;
        EXPECT_EQ(shown.find("our pass word"), std::string::npos);
        // ESC A ends any link, so the next row starts from FEC.
        ctl_puts("\033A");
        poll();
    }
}

TEST_F(tcp_driver_test, OnePasswordCheckTakesAFractionOfASecond) {
    // A single pw_verify is timed with steady_clock and must finish in under 1000 ms. A case
    // change in the password, an empty hash and a malformed hash must all fail.
    const std::string hash = pw_hash("secret");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(pw_verify(hash, "secret"));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    std::printf("one password check: %lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 1000) << "a check must not hold the loop past the status poll";
    EXPECT_FALSE(pw_verify(hash, "Secret"));
    EXPECT_FALSE(pw_verify("", "secret"));
    EXPECT_FALSE(pw_verify("$argon2id$garbage", "secret"));
}

} // namespace
