// Filing when the disk or the numbers give out: whichever write or sync of a
// filing fails, no record that is not cancelled points at a message file that
// is not whole on disk, and "Filed" goes out only for a message that is; with
// the numbers used up a message is refused and nothing is overwritten.
#include "core/state.h"
#include "forward/filing.h"
#include "platform/files.h"
#include "platform/process.h"
#include "store/msdir.h"
#include "store/search.h"
#include "store/store_state.h"
#include "tests/support/mail.h"

#include <cerrno>
#include <string>

namespace {

using filing_disk = mail_test;

// Every record that is not cancelled has its message file, as long as the
// record says.
void expect_records_point_at_whole_files(const mail_test& t) {
    mscb_search s;
    for (mscb* m = search_start(s, FM_MINNUM, 0xFFFF, 1, nullptr, false); m; m = search_next(s)) {
        const std::string text = t.file(m->number);
        EXPECT_FALSE(text.empty()) << m->number;
        EXPECT_EQ(text.size(), m->size) << m->number;
    }
}

TEST_F(filing_disk, a_failed_write_or_sync_never_leaves_a_record_without_its_message) {
    const struct {
        const char* name;
        int fake_files::*at;
        int error;
    } kinds[] = {{"write", &fake_files::fail_write, ENOSPC}, {"sync", &fake_files::fail_sync, EIO}};
    for (const auto& k : kinds)
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(n));
            restart();
            log_in("W1XYZ");
            fake_files disk;
            disk.*k.at = n;
            disk.error = k.error;
            files_install(&disk);
            int32_t filed = 0;
            bool restarted = false;
            try {
                filed = file_msg("SP N1XYZ+?", "Subject", {"line one", "line two"});
            } catch (const process_exit&) {
                restarted = true; // err_log: the program starts again
            }
            files_install(nullptr);
            if (restarted) open_mcf();
            expect_records_point_at_whole_files(*this);
            if (filed > 0) {
                EXPECT_FALSE(restarted);
                EXPECT_FALSE(rec(filed).flags & MS_CANCELLED);
            }
            if (!disk.failed) { // past the last call of this kind: the filing went through
                EXPECT_GT(filed, 0);
                EXPECT_GT(n, 1);
                break;
            }
            ASSERT_LT(n, 100);
        }
}

TEST_F(filing_disk, with_the_numbers_used_up_a_message_is_refused_and_nothing_written) {
    log_in("W1XYZ");
    const int32_t first = file_msg("SP N1XYZ+?", "One");
    ASSERT_EQ(first, 1);
    const std::string text = file(first);
    // The header holds the top of the range: the last number there is.
    std::string b = dir.read("MESSAGES/MSDIR.VRD");
    for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<char>(INT32_MAX >> (8 * i));
    store_reset();
    dir.write("MESSAGES/MSDIR.VRD", b);
    ASSERT_EQ(open_mcf(), INT32_MAX);
    say("SP N2XYZ+?");
    EXPECT_EQ(say("YES+?"), "\nNot Allowed GA+?");
    EXPECT_EQ(core.session_state, SS_OPN);
    EXPECT_EQ(dir.read("MESSAGES/MSDIR.VRD"), b);
    EXPECT_EQ(file(first), text);
    EXPECT_FALSE(dir.exists("ERRLOG"));
}

} // namespace
