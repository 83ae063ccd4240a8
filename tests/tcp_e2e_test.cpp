// hfmbx-tcp end to end on loopback: the program in tmux, a plain TCP client
// as the caller. A caller proves its call, lists, sends, reads and cancels
// a message and logs out; three wrong passwords, a flood of connections and
// a stream of random bytes leave the station answering the next caller.
#include "tests/support/build_paths.h"
#include "tests/support/net_client.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>

namespace {

using namespace e2e;

struct tcp_station {
    scratch_dir dir;
    tmux_server t{"tcp-" + std::to_string(::getpid())};
    int port = 20000 + ::getpid() % 20000;

    bool start() {
        dir.write("ORBE.CNF", "MYCALL=K9ABC\r\nMYSELCAL=KABC\r\nALOG=LOG\r\nNETPORT=" +
                                  std::to_string(port) + "\r\n");
        const std::string users =
            std::string(binary_dir()) + "/tools/users/hfmbx-users -d " + quoted(dir.path()) + " ";
        if (sh("echo 'pass word' | " + users + "passwd W1XYZ >/dev/null && echo ok") != "ok\n")
            return false;
        if (sh(users + "add W1XYZ >/dev/null && echo ok") != "ok\n") return false;
        return t.window("mbx", dir.path(),
                        "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " +
                            std::string(binary_dir()) + "/hfmbx-tcp; echo $? > exit_status");
    }
    std::string screen() { return t.capture("mbx"); }
    // A caller that connected and proved its call, at the mailbox's report.
    bool login(net_client& c, const char* from = "127.0.0.1", const char* pw = "pass word") {
        if (!c.connect(port, from) || c.until("Call: ").empty()) return false;
        c.say("w1xyz");
        if (c.until("Password: ").empty()) return false;
        c.say(pw);
        return !c.until("W1XYZ de K9ABC QRU GA+?").empty();
    }
};

TEST(tcp_e2e, a_caller_over_the_network_and_the_station_after_abuse) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tcp_station s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_for(
        [&] { return s.screen().find("Listening on 127.0.0.1 port") != std::string::npos; }, 30))
        << s.screen();

    {
        net_client c;
        ASSERT_TRUE(s.login(c)) << c.got;
        EXPECT_TRUE(
            wait_for([&] { return status_of(s.screen()).find("ARQ") != std::string::npos; }, 10))
            << s.screen();
        c.say("L");
        EXPECT_NE(c.until("None Found").find("None Found"), std::string::npos) << c.got;
        c.until("+?");
        c.say("SP K9ABC");
        EXPECT_FALSE(c.until("Yes/No+?").empty()) << c.got;
        c.say("YES");
        EXPECT_FALSE(c.until("Msg Nr 1 Send Subj/Msg+?").empty()) << c.got;
        c.say("Over the net");
        c.say("First line of text");
        c.say("NNNN");
        EXPECT_FALSE(c.until("Nr 1 Filed GA+?").empty()) << c.got;
        c.say("L");
        EXPECT_NE(c.until("GA+?").find("W1XYZ  1"), std::string::npos) << c.got;
        c.say("R 1");
        const std::string text = c.until("NNNN\r\nGA+?");
        EXPECT_NE(text.find("Over the net\r\n\r\nFirst line of text\r\n"), std::string::npos)
            << c.got;
        c.say("CANCEL 1");
        c.until("+?");
        c.say("L");
        EXPECT_NE(c.until("GA+?").find("None Found"), std::string::npos) << c.got;
        c.say("LOGOUT");
        EXPECT_FALSE(c.until("W1XYZ de K9ABC SK").empty()) << c.got;
        EXPECT_TRUE(c.wait_closed()) << "the end of the session ends the connection";
    }

    // Three wrong passwords.
    {
        net_client c;
        ASSERT_TRUE(c.connect(s.port, "127.0.0.4"));
        for (int i = 0; i < 3; ++i) {
            ASSERT_FALSE(c.until("Call: ").empty()) << c.got;
            c.say("W1XYZ");
            c.until("Password: ");
            c.say("guess " + std::to_string(i));
            EXPECT_FALSE(c.until("Login incorrect\r\n").empty()) << c.got;
        }
        EXPECT_TRUE(c.wait_closed()) << c.got;
    }
    // A flood of connections from one address while the first waits at its
    // prompt: the next four are busy, the rest closed at once without a word.
    {
        net_client first;
        ASSERT_TRUE(first.connect(s.port, "127.0.0.2"));
        ASSERT_FALSE(first.until("Call: ").empty());
        int busy = 0, silent = 0;
        for (int i = 0; i < 11; ++i) {
            net_client c;
            ASSERT_TRUE(c.connect(s.port, "127.0.0.2"));
            ASSERT_TRUE(c.wait_closed(10)) << i;
            if (c.got == "Busy\r\n")
                ++busy;
            else if (c.got.empty())
                ++silent;
        }
        EXPECT_EQ(busy, 4);
        EXPECT_EQ(silent, 7);
        first.hang_up();
        ::usleep(1500 * 1000); // the station notices the hang-up within a poll
    }
    // Random bytes, then silence: nothing of it gets past the proof.
    {
        net_client c;
        ASSERT_TRUE(c.connect(s.port, "127.0.0.3"));
        std::mt19937 rng(27);
        std::string junk;
        for (int i = 0; i < 20000; ++i) junk += static_cast<char>(rng() & 0xFF);
        c.send_raw(junk);
        EXPECT_TRUE(c.wait_closed(90)) << "three wrong answers or 60 s end it";
        EXPECT_NE(c.got.find("Login incorrect\r\n"), std::string::npos) << c.got;
    }
    // The secret answers were never shown nor logged.
    const std::string seen = s.screen() + s.dir.read("LOG") + s.dir.read("ERRLOG");
    for (const char* secret : {"guess", "pass word", "$argon2"})
        EXPECT_EQ(seen.find(secret), std::string::npos) << secret;
    EXPECT_NE(s.dir.read("LOG").find("Over the net"), std::string::npos) << "the session is logged";

    // The next caller is answered as the first was.
    {
        net_client c;
        ASSERT_TRUE(s.login(c)) << c.got << s.screen();
        c.say("LOGOUT");
        EXPECT_FALSE(c.until("SK").empty()) << c.got;
    }
    sh(s.t.tmux + "send-keys -t t:mbx Tab q y 2>/dev/null");
}

} // namespace
