// The directory file, its header and message numbering.
#include "store/msdir.h"

#include "core/fatal.h"
#include "core/fields.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "store/dir_io.h"
#include "store/msgfile.h"
#include "store/next_number.h"
#include "store/store_state.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* dir_name = "MESSAGES\\MSDIR.VRD";
constexpr int32_t max_number = 999999;

bool write_new_header(int32_t number) {
    mscb h;
    init_mscb(h, 0, number, "", "", "", "");
    uint8_t rec[MSCB_SIZE];
    mscb_encode(h, rec);
    return dir_write(0, rec);
}

// Sets the header's number, keeping the rest of the header as found.
bool write_header_number(int32_t n) {
    uint8_t rec[MSCB_SIZE];
    if (!dir_read_one(0, rec)) return write_new_header(n);
    le_put32(rec + MO_NUMBER, static_cast<uint32_t>(n));
    return dir_write(0, rec);
}

// A header shorter than a record (a crash while the file was created, or a
// damaged disk) is written anew with what is left of its number.
bool repair_header() {
    int64_t len = dir_length();
    if (len >= MSCB_SIZE) return true;
    uint8_t rec[MSCB_SIZE] = {};
    int32_t number = 0;
    if (len >= MO_NUMBER + 4 && dir_read_one(0, rec, MO_NUMBER + 4))
        number = mscb_raw_i32(rec, MO_NUMBER);
    if (number < 0) number = 0;
    return write_new_header(number);
}

// One pass over the records: is the order of numbers intact, which number is
// the highest on any record, and is the header behind it (a crash before the
// header reached the disk)? False when the raised header could not be written.
bool check_records() {
    int32_t whole = dir_whole_records();
    int32_t prev = INT32_MIN, highest = 0;
    bool sorted = true;
    dir_readahead ahead;
    for (int32_t i = 1; i < whole; ++i) {
        const uint8_t* r = dir_read(i, false, ahead);
        if (!r) break;
        int32_t n = mscb_raw_i32(r, MO_NUMBER);
        if (n < prev) sorted = false;
        prev = n;
        // Every whole record counts, wherever its own position field says it
        // sits: lists and searches read it as a message, so its number is used.
        if (n > highest) highest = n;
    }
    store.sorted = sorted;
    store.last_record_number = prev == INT32_MIN ? 0 : prev;
    // A header at the top of the range is the last number issued: kept, so
    // that no number is issued twice (filing is refused from then on).
    return highest <= last_message_number() || write_header_number(highest);
}

// A number whose text file exists belongs to a message already.
bool number_in_use(int32_t n) {
    char name[40];
    msg_file_name(name, sizeof name, n);
    if (dos_exists(name)) return true;
    std::snprintf(name, sizeof name, "ARCHIVE\\%ld", static_cast<long>(n));
    return dos_exists(name);
}

} // namespace

int32_t open_mcf(const dir_order* known) {
    close_mcf();
    FILE* fp = dos_fopen(dir_name, "r+b");
    bool ok;
    if (fp) {
        store.mcf = fp;
        ok = repair_header();
    } else {
        // Create only what is not there: a directory that exists but cannot
        // be opened is never truncated.
        if (!dos_exists(dir_name)) fp = dos_fopen(dir_name, "w+b");
        if (!fp) fatal_error("Cannot open MSDIR.VRD in open_mcf()");
        store.mcf = fp;
        ok = write_new_header(0);
    }
    at_program_end(close_mcf);
    if (known) {
        store.sorted = known->sorted;
        store.last_record_number = known->last;
    }
    if (!(ok && (known || check_records()))) {
        err_log("In open_mcf () header write failure");
        return 0;
    }
    int32_t last = last_message_number();
    show_next_number(last);
    return last;
}

void close_mcf() {
    if (!store.mcf) return;
    file_commit(store.mcf);
    std::fclose(store.mcf);
    store.mcf = nullptr;
    dir_cache_drop();
    ++store.generation; // open searches end
}

void commit_mcf() {
    file_commit(store.mcf);
}

int32_t get_message_number() {
    uint8_t rec[MSCB_SIZE];
    if (!store.mcf || std::fseek(store.mcf, 0, SEEK_SET) != 0) {
        err_log("In get_message_number () fseek failure [1]");
        return 0;
    }
    if (!dir_read_one(0, rec)) {
        mscb h;
        init_mscb(h, 0, 0, "", "", "", "");
        mscb_encode(h, rec);
    }
    int32_t last = mscb_raw_i32(rec, MO_NUMBER);
    if (last < 0) last = 0; // a damaged header open_mcf did not raise
    // Numbers that still have a message file are passed over; none is used
    // twice, and none follows the top of the range.
    int32_t n = last;
    do {
        if (n == INT32_MAX) {
            show_next_number(INT32_MAX); // "none"
            return 0;
        }
        ++n;
    } while (number_in_use(n));
    le_put32(rec + MO_NUMBER, static_cast<uint32_t>(n));
    if (!dir_write(0, rec)) {
        err_log("In get_message_number () fseek failure [2]");
        return 0;
    }
    show_next_number(n);
    return n;
}

int32_t last_message_number() {
    uint8_t rec[MO_NUMBER + 4] = {};
    dir_read_one(0, rec, MO_NUMBER + 4);
    return mscb_raw_i32(rec, MO_NUMBER);
}

void set_next_number(int32_t n) {
    if (last_message_number() >= n) return;
    int32_t m = n - 1;
    if (m < 0 || m > max_number) return;
    if (!write_header_number(m)) {
        err_log("In set_next_number () write failure");
        return;
    }
    show_next_number(m);
}

void init_mscb(mscb& m, uint16_t flags, int32_t number, const char* to, const char* at,
               const char* from, const char* bid) {
    std::memset(&m, 0, sizeof m);
    m.flags = static_cast<uint16_t>(flags | MS_CANCELLED);
    m.number = number;
    m.filed = core.now;
    copy_cut(m.bid, bid, MSCB_BID);
    copy_cut(m.to, to, MSCB_CALL);
    copy_cut(m.at, at, MSCB_AT);
    copy_cut(m.from, from, MSCB_CALL);
    std::snprintf(m.number_text, sizeof m.number_text, "%ld", static_cast<long>(number));
}

void update_mscb(mscb* m) {
    if (!m) {
        err_log("In update_mscb () null pmscb");
        return;
    }
    int64_t pos = m->dir_pos;
    if (pos < MSCB_SIZE || pos % MSCB_SIZE != 0 || pos + MSCB_SIZE > dir_length()) {
        err_log("In update_mscb () null fseek failure");
        return;
    }
    int32_t index = static_cast<int32_t>(pos / MSCB_SIZE);
    if (store.sorted) {
        uint8_t old[MO_NUMBER + 4];
        if (!dir_read_one(index, old, MO_NUMBER + 4) || mscb_raw_i32(old, MO_NUMBER) != m->number)
            store.sorted = false;
    }
    uint8_t rec[MSCB_SIZE];
    mscb_encode(*m, rec);
    if (!dir_write(pos, rec)) err_log("In update_mscb () null fseek failure");
}

void append_mscb(mscb* m) {
    if (!m) {
        err_log("In append_mscb () null pmscb");
        return;
    }
    int64_t pos = dir_length() / MSCB_SIZE * MSCB_SIZE;
    if (pos < MSCB_SIZE) pos = MSCB_SIZE;
    m->dir_pos = static_cast<int32_t>(pos);
    uint8_t rec[MSCB_SIZE];
    mscb_encode(*m, rec);
    if (!dir_write(pos, rec)) {
        err_log("In append_mscb () fseek failure");
        return;
    }
    if (pos > MSCB_SIZE && m->number < store.last_record_number) store.sorted = false;
    if (pos == MSCB_SIZE) store.sorted = true;
    store.last_record_number = m->number;
}
