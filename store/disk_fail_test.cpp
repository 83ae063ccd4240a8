// The directory on a disk that fails: every write, sync or rename that fails
// ends in err_log, and nothing that failed is reported as done.
#include "platform/files.h"
#include "store/find.h"
#include "store/msdir.h"
#include "store/test_station.h"

#include <functional>

namespace {

class disk_fail : public test_station {
  public:
    fake_files disk;
    void SetUp() override {
        test_station::SetUp();
        open_mcf();
        add(MS_AMTOR | MS_PRIVATE | MS_PENDING); // message 1
        files_install(&disk);
    }
    void TearDown() override {
        files_install(nullptr);
        test_station::TearDown();
    }
};

TEST_F(disk_fail, a_failed_directory_write_or_sync_goes_to_the_error_log) {
    struct op {
        const char* name;
        std::function<void()> run;
        const char* logged;
    } ops[] = {
        {"get_message_number", [] { get_message_number(); },
         "In get_message_number () fseek failure [2]"},
        {"set_next_number", [] { set_next_number(500); }, "In set_next_number () write failure"},
        {"append_mscb",
         [] {
             mscb m;
             init_mscb(m, MS_AMTOR | MS_PRIVATE, 999, "N1XYZ", "", "N0CALL", "");
             append_mscb(&m);
         },
         "In append_mscb () fseek failure"},
        {"update_mscb",
         [] {
             mscb* m = find_mscb(FM_MINNUM, 0xFFFF, 1, nullptr, false);
             m->flags |= MS_KMARK;
             update_mscb(m);
         },
         "In update_mscb () null fseek failure"},
    };
    struct fault {
        int write, sync, error;
    } faults[] = {{1, 0, ENOSPC}, {0, 1, EIO}};
    for (const auto& f : faults)
        for (const auto& o : ops) {
            const std::string before = read_file("MESSAGES/MSDIR.VRD");
            disk = fake_files{};
            disk.fail_write = f.write;
            disk.fail_sync = f.sync;
            disk.error = f.error;
            std::filesystem::remove("ERRLOG");
            SCOPED_TRACE(o.name);
            EXPECT_ERR_LOG(o.run(), o.logged);
            EXPECT_EQ(disk.failed, 1) << o.name;
            // A failed write leaves the file as it was; after a failed sync
            // the bytes may be there, but the operation did not succeed.
            if (f.write) {
                EXPECT_EQ(read_file("MESSAGES/MSDIR.VRD"), before) << o.name;
            }
            files_install(nullptr);
            store_reset();
            open_mcf(); // as the restart would
            files_install(&disk);
        }
    // The disk works again: nothing stays failed.
    disk = fake_files{};
    const int32_t last = last_message_number();
    EXPECT_EQ(get_message_number(), last + 1);
    EXPECT_GT(disk.syncs, 0);
}

TEST_F(disk_fail, a_header_that_cannot_be_raised_at_start_up_goes_to_the_error_log) {
    store_reset();
    // The header as a crash left it: behind its record.
    std::string b = read_file("MESSAGES/MSDIR.VRD");
    b[2] = 0;
    write_file("MESSAGES/MSDIR.VRD", b);
    disk.fail_write = 1;
    EXPECT_ERR_LOG(open_mcf(), "In open_mcf () header write failure");
    EXPECT_EQ(read_file("MESSAGES/MSDIR.VRD"), b);
}

} // namespace
