// The forward queue over a real message directory, and the cached table.
#include "forward/fwdq.h"

#include "store/find.h"
#include "store/test_station.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// routing is global, so it is reset in both SetUp and TearDown; otherwise a cached table or queue
// would carry from one test into the next. mycall is set before open_mcf.
class FwdQueueTest : public test_station {
  protected:
    void SetUp() override {
        test_station::SetUp();
        routing_reset();
        std::strcpy(settings.mycall, "W9OWN");
        open_mcf();
    }
    void TearDown() override {
        routing_reset();
        test_station::TearDown();
    }
    // Builds through routing.fwdq as the forwarding code does, then walks with fwdq_current and
    // fwdq_next until 0. It checks that the walk saw count entries and that stepping past the end
    // still gives 0.
    std::vector<int32_t> queue_for(const char* neighbour, bool bulletins = true) {
        routing.fwdq = build_fwdq(neighbour, std::move(routing.fwdq), bulletins);
        std::vector<int32_t> got;
        for (int32_t n = fwdq_current(routing.fwdq.get()); n; n = fwdq_next(routing.fwdq.get()))
            got.push_back(n);
        EXPECT_EQ(routing.fwdq->count, got.size());
        EXPECT_EQ(fwdq_next(routing.fwdq.get()), 0); // stays at the end
        return got;
    }
};

TEST_F(FwdQueueTest, PendingMessagesRoutedToTheNeighbourInDirectoryOrder) {
    // K1ABC takes the "#NENG.CT" traffic and the ZIP prefix "060"; N1XYZ takes only "#NENG.CT".
    write_file("FORWARD.VRD", "#NENG.CT N1XYZ K1ABC\r\n060* K1ABC\r\n");
    const uint16_t P = MS_PENDING;
    add(MS_AMTOR | MS_PRIVATE | P, "W2ZZZ", "n2abc.#neng.ct.usa.na");         // 1 yes (case)
    add(MS_AMTOR | MS_BULLETIN | P, "ALL", "N2ABC.#NENG.CT");                 // 2 bulletins only
    add(MS_SYSOP | MS_TRAFFIC | P, "06001", "NTSCT");                         // 3 yes
    add(MS_AMTOR | MS_PRIVATE | P | MS_CANCELLED, "W2ZZZ", "N2ABC.#NENG.CT"); // 4 cancelled
    add(MS_AMTOR | MS_PRIVATE | MS_FORWARDED, "W2ZZZ", "N2ABC.#NENG.CT");     // 5 done
    add(MS_AMTOR | MS_HELP | P, "W2ZZZ", "N2ABC.#NENG.CT");                   // 6 help
    add(MS_AMTOR | MS_PRIVATE | P, "W9OWN", "N2ABC.#NENG.CT");                // 7 ours
    add(MS_AMTOR | MS_PRIVATE | P, "K1ABC", "");                              // 8 to it
    add(MS_PACKET | MS_PRIVATE | P, "W2ZZZ", "N2ABC.#NENG.MA");               // 9 elsewhere
    const std::string before = read_file("MESSAGES/MSDIR.VRD");

    // Message 1 matches despite its lower case because route_ok upper-cases it, 3 matches "060*"
    // as a numeric addressee, and 8 is addressed to the neighbour itself; 4 to 7 and 9 are not
    // sent to anyone.
    EXPECT_EQ(queue_for("k1abc"), (std::vector<int32_t>{1, 2, 3, 8}));
    EXPECT_EQ(queue_for("K1ABC", false), (std::vector<int32_t>{1, 3, 8}));
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(queue_for("W2XX"), (std::vector<int32_t>{}));
    // The directory bytes are unchanged, so the upper-casing touched only in-memory copies.
    EXPECT_EQ(read_file("MESSAGES/MSDIR.VRD"), before); // upper-casing stays in memory
}

// With no file the cached table has loaded == 0, so the queue is empty. fwdtab_seen is still
// false, so the first stamp that appears causes a reload, and the lower-case name is found through
// dos_fopen_nocase.
TEST_F(FwdQueueTest, NoTableNoQueueUntilTheFileAppears) {
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W2ZZZ", "N2ABC");
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{}));
    EXPECT_EQ(fwdq_current(routing.fwdq.get()), 0);
    EXPECT_EQ(fwdq_current(nullptr), 0);
    write_file("forward.vrd", "N2ABC N1XYZ\n"); // the operator's case does not matter
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{1}));
}

TEST_F(FwdQueueTest, TableIsReloadedWhenTheFileChangesAndKeptWhenItIsDeleted) {
    namespace fs = std::filesystem;
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W2ZZZ", "N2ABC");
    add(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W2ZZZ", "N3DEF");
    write_file("FORWARD.VRD", "N2ABC N1XYZ\n");
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{1}));
    // The table pointer shows whether the second build reused the cached table or loaded a new
    // one.
    FwdTable* first = routing.fwdtab.get();
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{1}));
    EXPECT_EQ(routing.fwdtab.get(), first); // unchanged file: the cached table

    // An edit of the same length within the same second is still seen.
    auto t = fs::last_write_time("FORWARD.VRD");
    {
        std::fstream f("FORWARD.VRD", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        // Replaces "N2ABC" with "N3DEF" in place, which keeps the file size; the stamp then
        // differs only by the write time, which is moved 1 ms.
        f << "N3DEF";
    }
    fs::last_write_time("FORWARD.VRD", t + std::chrono::milliseconds(1));
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{2}));

    // With the file gone dos_file_stamp fails, so the table last loaded stays in force and message
    // 2 is still queued.
    fs::remove("FORWARD.VRD");
    EXPECT_EQ(queue_for("N1XYZ"), (std::vector<int32_t>{2}));
}

} // namespace
