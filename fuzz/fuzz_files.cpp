// Fuzz targets of the station's files as found on disk: the configuration,
// FORWARD.VRD, INTRCPT.VRD, R: lines, MSDIR.VRD and USERS.VRD. Each runs in
// the store tests' scratch station with a fake process, so that an error
// log's restart or a fatal error ends the input rather than the fuzzer.
#include "fuzz/targets.h"

#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/fwdtab.h"
#include "platform/process.h"
#include "session/users.h"
#include "store/find.h"
#include "store/intercept.h"
#include "store/listing.h"
#include "store/msdir.h"
#include "store/msgfile.h"
#include "store/search.h"
#include "store/test_station.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// TestBody is overridden as empty only so that the fixture can be built and its SetUp and TearDown
// called outside the test runner.
struct fuzz_station : test_station {
    void TestBody() override {}
};

// Runs `body` in a fresh scratch station; an err_log restart or a fatal
// error (the fake process throws) ends it.
template <class F> void in_station(F body) {
    fuzz_station s;
    s.SetUp();
    // A process_exit thrown by the fake process ends the body quietly and TearDown still runs; any
    // other exception leaves the station without TearDown.
    try {
        body();
    } catch (const process_exit&) {
    }
    s.TearDown();
}

// The string is built from the size, so zero bytes in the input are kept.
std::string bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The words of each line of `text`, at most `max_lines` lines.
std::vector<std::vector<std::string>> words_of(const std::string& text, size_t max_lines) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line;
    while (out.size() < max_lines && std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<std::string> w;
        std::string word;
        while (ls >> word) w.push_back(word);
        out.push_back(w);
    }
    return out;
}

void cut_copy(char* dst, size_t size, const std::string& s) {
    // Copies at most size minus one bytes and always terminates, so a long query is cut to fit;
    // the copy also stops at the first zero byte of s. size must be at least 1.
    std::strncpy(dst, s.c_str(), size - 1);
    dst[size - 1] = 0;
}

} // namespace

int fuzz_config(const uint8_t* data, size_t size) {
    // An empty input returns at once, since the first byte sets up the run.
    if (size == 0) return 0;
    static const build_info* builds[] = {&build_pk232, &build_pci3000, &build_esc, &build_word};
    in_station([&] {
        // Bits 0 and 1 of the first byte pick one of the four builds and bit 2 picks the
        // configuration file name; the remaining bytes are the file's text.
        build = builds[data[0] & 3];
        settings_reset();
        test_station::write_file(data[0] & 4 ? "TARN.CNF" : "ORBE.CNF", bytes(data + 1, size - 1));
        if (!load_config()) fuzz_fail("config: a configuration file present was not read");
        // A text setting whose last byte is not zero was filled to its end without a terminator.
        if (settings.mycall[sizeof settings.mycall - 1] || settings.qth[sizeof settings.qth - 1] ||
            settings.signon[sizeof settings.signon - 1])
            fuzz_fail("config: a text setting is not terminated");
    });
    // The chosen build is cleared afterwards so that it does not reach the next input.
    build = nullptr;
    return 0;
}

int fuzz_fwdtab(const uint8_t* data, size_t size) {
    in_station([&] {
        const std::string text = bytes(data, size);
        test_station::write_file("FORWARD.VRD", text);
        auto t = fwdtab_load("FORWARD.VRD");
        if (!t) fuzz_fail("fwdtab: no table");
        struct query {
            std::string to, at, nb;
        };
        std::vector<query> qs = {{"N1XYZ", "", "N1XYZ"},
                                 {"K1ABC", "N2ABC.#NENG.CT.USA.NA", "K1ABC"},
                                 {"06001", "NTSCT", "N1XYZ"},
                                 {"ALL", "USA", "N1XYZ2"}};
        // Queries made of the table's own words, so that its keys match.
        for (const auto& w : words_of(text, 40))
            if (!w.empty()) qs.push_back({w[0], w.size() > 1 ? w[1] : "", w.back()});
        // Beyond the four fixed queries, each nonblank line among the first 40 gives one query:
        // its first word as to, its second word (or empty) as at, and its last word as nb. "W1 N2
        // K3" gives to W1, at N2 and nb K3, and a one-word line uses that word for both to and nb.
        for (const query& q : qs) {
            char to[MSCB_CALL], at[MSCB_AT], nb[64];
            cut_copy(to, sizeof to, q.to);
            cut_copy(at, sizeof at, q.at);
            cut_copy(nb, sizeof nb, q.nb);
            route_ok(*t, to, at, nb);
            // The second call gets a fresh copy of to, rather than whatever the first call left in
            // the buffer.
            cut_copy(to, sizeof to, q.to);
            route_ok(*t, to, nullptr, nb);
            fwdtab_find(*t, nb, true);
        }
    });
    return 0;
}

int fuzz_intercept(const uint8_t* data, size_t size) {
    in_station([&] {
        const std::string text = bytes(data, size);
        test_station::write_file("INTRCPT.VRD", text);
        open_mcf();
        std::vector<std::pair<std::string, std::string>> msgs = {
            {"N1XYZ", ""}, {"K9AAA", "K9XYZ.#ETN"}, {"W1AW", "N2ABC.#NENG"}};
        for (const auto& w : words_of(text, 20))
            if (!w.empty()) msgs.push_back({w[0], w.size() > 1 ? w[1] : ""});
        // Each pair is filed as a new record, read back by number and passed to the intercept,
        // whose at must keep a zero byte within its array.
        for (const auto& [to, at] : msgs) {
            mscb m = test_station::add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N1XYZ", "");
            cut_copy(m.to, sizeof m.to, to);
            cut_copy(m.at, sizeof m.at, at);
            update_mscb(&m);
            mscb* f = find_mscb(FM_MINNUM, 0xFFFF, m.number, nullptr, false);
            if (!f) fuzz_fail("intercept: the filed record is not found");
            apply_intercept(f);
            if (std::memchr(f->at, 0, sizeof f->at) == nullptr)
                fuzz_fail("intercept: the new at is not terminated");
        }
    });
    return 0;
}

int fuzz_rlines(const uint8_t* data, size_t size) {
    in_station([&] {
        test_station::write_file("MESSAGES/7", bytes(data, size));
        mscb m{};
        m.number = 7;
        // The record takes number 7, the name of the file written above.
        set_bbs_fld(&m);
        if (std::memchr(m.orig_bbs, 0, sizeof m.orig_bbs) == nullptr)
            fuzz_fail("rlines: orig_bbs is not terminated");
        msg_subject(7);
        // parse_r_time gets at most the first 40 bytes plus a terminating zero: a 100-byte input
        // is cut to 40 bytes, and an earlier zero in the data ends the string sooner.
        std::string s = bytes(data, size > 40 ? 40 : size) + std::string(1, 0);
        parse_r_time(s.c_str());
    });
    return 0;
}

int fuzz_msdir(const uint8_t* data, size_t size) {
    in_station([&] {
        test_station::write_file("MESSAGES/MSDIR.VRD", bytes(data, size));
        open_mcf();
        // Every record the directory lists is found by its number.
        std::vector<int32_t> listed;
        mscb_search s;
        for (mscb* m = search_start(s, FM_MINNUM, 0xFFFF, 0, nullptr, false);
             m && listed.size() < 500; m = search_next(s)) {
            list_line(*m);
            may_see(*m, "N1XYZ", false);
            listed.push_back(m->number);
        }
        count_waiting("N1XYZ");
        char bid[MSCB_BID] = "12345-N0CALL";
        bid_used(bid);
        // A new message gets a number no listed record has.
        const int32_t before = last_message_number();
        const int32_t n = get_message_number();
        if (n != 0) {
            if (n <= before) fuzz_fail("msdir: a number at or below the header's was issued");
            for (int32_t l : listed)
                if (l == n) fuzz_fail("msdir: a number on a listed record was issued again");
            mscb m;
            init_mscb(m, MS_AMTOR | MS_PRIVATE | MS_PENDING, n, "N1XYZ", "", "K9ABC", "");
            m.flags = MS_AMTOR | MS_PRIVATE | MS_PENDING;
            append_mscb(&m);
            // Closing and reopening checks that both the header's last number and the appended
            // record survive on disk.
            close_mcf();
            open_mcf();
            if (last_message_number() < n)
                fuzz_fail("msdir: the header fell behind after reopening");
            if (!find_mscb(FM_MINNUM, 0xFFFF, n, nullptr, false))
                fuzz_fail("msdir: the appended record is lost after reopening");
        }
    });
    return 0;
}

int fuzz_users(const uint8_t* data, size_t size) {
    in_station([&] {
        test_station::write_file("USERS.VRD", bytes(data, size));
        user_open();
        // The calls the register knows before the rewrite.
        std::set<std::string> known;
        for (const user_index_entry& e : users.user_index) known.insert(e.call);
        char call[16], out[8];
        for (const char* c : {"N1XYZ", "K9ABC", "W1AW", "AAAA"}) {
            std::strcpy(call, c);
            find_user(call, out);
        }
        // Heard lines are walked, the first call with 1 and later calls with 0, until one returns
        // null.
        for (const char* l = users_heard_line(1, 30); l; l = users_heard_line(0, 30)) {
        }
        std::strcpy(call, "N1NEW");
        if (!find_user(call, out)) user_register(call, out);
        known.insert("N1NEW");
        user_close();
        // The in-memory register is reset so that the reopen reads back what user_close wrote.
        users_reset();
        user_open();
        std::set<std::string> after;
        for (const user_index_entry& e : users.user_index) after.insert(e.call);
        // A call whose first byte is not a letter or digit counts as a free record and may vanish;
        // every other call must survive, so "#X" may go but "K9ABC" must stay.
        for (const std::string& k : known) {
            const unsigned char c0 = k.empty() ? 0 : static_cast<unsigned char>(k[0]);
            const bool free_record =
                !((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || (c0 >= '0' && c0 <= '9'));
            if (!free_record && !after.count(k)) fuzz_fail("users: a user was lost by the rewrite");
        }
    });
    return 0;
}
