// The nightly scrub: write, sync, keep the old name, rename over; archive
// the dropped texts last. Start-up recovery of a half-replaced directory.
#include "store/scrub.h"

#include "core/fatal.h"
#include "core/state.h"
#include "platform/dirsync.h"
#include "platform/dosfile.h"
#include "platform/doslink.h"
#include "platform/files.h"
#include "platform/numbered_files.h"
#include "platform/timefmt.h"
#include "store/dir_io.h"
#include "store/msdir.h"
#include "store/search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* dir_name = "MESSAGES\\MSDIR.VRD";
constexpr const char* temp_name = "MESSAGES\\TEMPMSCF.VRD";
constexpr const char* old_name = "MESSAGES\\MSDIR.OLD";
constexpr const char* copy_name = "MESSAGES\\MSDIR.CPY"; // a copy before it is renamed

constexpr int64_t one_day = 86400;
// The listing of MESSAGES covers the numbers a message can have; a damaged
// record beyond them is looked up by name.
constexpr int32_t max_listed = 999999;
constexpr int64_t three_weeks = 1814400;

bool drops(uint16_t flags, int64_t filed, int64_t now) {
    if (flags & MS_CANCELLED) return true;
    if ((flags & MS_FORWARDED) && filed + one_day < now) return true;
    if ((flags & MS_PENDING) && filed + three_weeks < now) return true;
    const uint16_t packet_bulletin = MS_BULLETIN | MS_PACKET;
    return (flags & packet_bulletin) == packet_bulletin && filed + three_weeks < now;
}

bool put_record(FILE* fp, const mscb& m) {
    uint8_t b[MSCB_SIZE];
    mscb_encode(m, b);
    return std::fwrite(b, 1, MSCB_SIZE, fp) == MSCB_SIZE;
}

mscb scrub_header(int32_t last) {
    mscb h;
    init_mscb(h, 0, last, "NIL", "", "NIL", "");
    h.flags = 0;
    h.number_text[0] = 0;
    return h;
}

// Copies a whole file under a new name, synced, then renames the copy to
// `to` (a file system without hard links keeps MSDIR.OLD so). Never opens
// `to` for writing: it may be a second name of the live directory.
entry_change copy_file(const char* from, const char* to) {
    FILE* in = dos_fopen(from, "rb");
    if (!in) return entry_change::failed;
    FILE* out = dos_fopen(copy_name, "wb");
    bool ok = out != nullptr;
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    if (out) {
        ok = file_commit(out) && ok;
        ok = std::fclose(out) == 0 && ok; // closed whatever the commit did
    }
    std::fclose(in);
    const entry_change r = ok ? dos_rename_entry(copy_name, to) : entry_change::failed;
    if (r == entry_change::failed) dos_remove(copy_name);
    return r;
}

// `to` made a second name of `from`, or a copy of it.
entry_change keep_as(const char* from, const char* to) {
    const entry_change r = dos_link(from, to);
    return r == entry_change::failed ? copy_file(from, to) : r;
}

constexpr int32_t block_records = 512; // 64 KB written or read at a time

bool put_block(FILE* fp, const uint8_t* b, int32_t records) {
    const size_t n = static_cast<size_t>(records) * MSCB_SIZE;
    return std::fwrite(b, 1, n, fp) == n;
}

// Writes the new directory into TEMPMSCF.VRD and syncs it; the places of the
// dropped records in the old directory are marked for archiving, one bit a
// record (a night that drops a million records holds 125 KB, not the
// records). Kept records are copied byte for byte with their new place; the
// order of their numbers is noted for the reopened directory.
// False on any failed write or sync.
bool write_new_dir(FILE* out, int32_t last, std::vector<bool>& drop, scrub_result& r,
                   dir_order& order) {
    bool ok = put_record(out, scrub_header(last));
    int32_t highest = last;
    std::vector<uint8_t> block(static_cast<size_t>(block_records) * MSCB_SIZE);
    int32_t held = 0;
    mscb_search s;
    search_begin(s, FM_MINNUM | FM_CANCELLED, 0xFFFF, 1, nullptr, false);
    int32_t index = 0;
    for (const uint8_t* rec; ok && (rec = search_next_raw(s, index));) {
        highest = std::max(highest, mscb_raw_i32(rec, MO_NUMBER));
        if (drops(mscb_raw_flags(rec), le_get32(rec + MO_FILED), core.now)) {
            if (static_cast<size_t>(index) >= drop.size())
                drop.resize(static_cast<size_t>(index) + 1);
            drop[static_cast<size_t>(index)] = true;
            ++r.dropped;
            continue;
        }
        ++r.kept;
        uint8_t* o = block.data() + static_cast<size_t>(held) * MSCB_SIZE;
        std::memcpy(o, rec, MSCB_SIZE);
        le_put32(o + MO_DIR_POS, static_cast<uint32_t>(r.kept * MSCB_SIZE));
        const int32_t number = mscb_raw_i32(rec, MO_NUMBER);
        if (number < order.last) order.sorted = false;
        order.last = number;
        if (++held == block_records) {
            ok = put_block(out, block.data(), held);
            held = 0;
        }
    }
    ok = ok && put_block(out, block.data(), held);
    // The walk must have ended at the end of the file, not at a read that
    // failed: a record left out here would be lost with the old directory.
    if (ok && s.ahead.first != dir_whole_records()) ok = false;
    // A header behind its records is raised: no number is issued twice.
    if (ok && highest > last)
        ok = std::fseek(out, 0, SEEK_SET) == 0 && put_record(out, scrub_header(highest));
    return ok && file_commit(out);
}

// Moves the text of a dropped record to ARCHIVE with its note. `in_messages`
// tells whether MESSAGES holds it, from one listing of the folder; without
// one the name is looked up.
void archive(const mscb& m, std::vector<bool>* in_messages) {
    char msg[40], arc[40];
    std::snprintf(msg, sizeof msg, "MESSAGES\\%ld", static_cast<long>(m.number));
    // An archived text whose record came back (a power cut undid a rename
    // that its move outlived) is already where it belongs.
    const bool listed =
        in_messages && m.number >= 0 && static_cast<size_t>(m.number) < in_messages->size();
    if (listed ? !(*in_messages)[static_cast<size_t>(m.number)] : !dos_exists(msg)) return;
    std::snprintf(arc, sizeof arc, "ARCHIVE\\%ld", static_cast<long>(m.number));
    dos_remove(arc);
    archive_tag(msg, m);
    // One folder sync for all of them at the end: an archive move lost to a
    // power cut leaves the text in MESSAGES, nothing worse.
    files_get().rename(dos_path(msg).c_str(), dos_path(arc).c_str());
    // Moved: a second record of the same number finds nothing to archive.
    if (listed) (*in_messages)[static_cast<size_t>(m.number)] = false;
}

// The texts of the dropped records go to ARCHIVE, their records read back
// in order from MSDIR.OLD (the old directory as the walk saw it), a block at
// a time from the first one wanted. Which texts are in MESSAGES comes from
// one listing of the folder (numbers up to the last one issued), not from a
// lookup of each name. When MSDIR.OLD cannot be read the texts stay in
// MESSAGES, where nothing is lost.
void archive_dropped(const std::vector<bool>& drop) {
    FILE* fp = dos_fopen(old_name, "rb");
    if (!fp) return;
    std::vector<bool> listing;
    const int32_t top = std::min(last_message_number(), max_listed);
    const bool listed = dos_numbered_files("MESSAGES", top, listing);
    std::vector<uint8_t> block(static_cast<size_t>(block_records) * MSCB_SIZE);
    int32_t first = 0, count = 0; // the records in the block
    for (int32_t want = 0; want < static_cast<int32_t>(drop.size()); ++want) {
        if (!drop[static_cast<size_t>(want)]) continue;
        if (want >= first + count) {
            if (std::fseek(fp, static_cast<long>(want) * MSCB_SIZE, SEEK_SET) != 0) break;
            first = want;
            count = static_cast<int32_t>(std::fread(block.data(), MSCB_SIZE, block_records, fp));
            if (count == 0) break; // the file ended early
        }
        mscb m;
        mscb_decode(block.data() + static_cast<size_t>(want - first) * MSCB_SIZE, m);
        archive(m, listed ? &listing : nullptr);
    }
    std::fclose(fp);
    dos_sync_dir("ARCHIVE\\x");
    dos_sync_dir("MESSAGES\\x");
}

// The last number in the header of a directory file; -1 when it has none.
int32_t header_number(const char* name) {
    FILE* fp = dos_fopen(name, "rb");
    if (!fp) return -1;
    uint8_t b[MSCB_SIZE];
    bool whole = std::fread(b, 1, MSCB_SIZE, fp) == MSCB_SIZE;
    std::fclose(fp);
    return whole ? std::max(0, mscb_raw_i32(b, MO_NUMBER)) : -1;
}

bool set_header_number(const char* name, int32_t n) {
    FILE* fp = dos_fopen(name, "r+b");
    if (!fp) return false;
    uint8_t b[4];
    le_put32(b, static_cast<uint32_t>(n));
    bool ok = std::fseek(fp, MO_NUMBER, SEEK_SET) == 0 && std::fwrite(b, 1, 4, fp) == 4;
    ok = file_commit(fp) && ok;
    return std::fclose(fp) == 0 && ok;
}

} // namespace

bool scrub_drops(const mscb& m, int64_t now) {
    return drops(m.flags, m.filed, now);
}

std::string archive_note(const mscb& m, int64_t t) {
    const std::tm g = gmt_tm(t);
    char buf[128];
    if (m.at[0])
        std::snprintf(buf, sizeof buf, "\n[Archived:%02d%02d%02d/%02d%02dZ Msg To:%s@%s]\n",
                      g.tm_year, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, m.to, m.at);
    else
        std::snprintf(buf, sizeof buf, "\n[Archived:%02d%02d%02d/%02d%02dZ Msg To:%s]\n", g.tm_year,
                      g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, m.to);
    return buf;
}

void archive_tag(const char* path, const mscb& m) {
    FILE* fp = dos_fopen(path, "a");
    if (!fp) return;
    std::fputs(archive_note(m, core.now).c_str(), fp);
    std::fclose(fp);
}

scrub_result scrubup_mscf() {
    scrub_result r;
    if (dir_whole_records() < 1) return r; // no directory open: nothing to rewrite
    const int32_t last = last_message_number();
    FILE* out = dos_fopen(temp_name, "wb");
    if (!out) fatal_error("Cannot open TEMPMCF.VRD in scrubup_mscf()");
    std::vector<bool> drop(static_cast<size_t>(dir_whole_records()), false);
    dir_order order{true, 0};
    bool ok = write_new_dir(out, last, drop, r, order);
    ok = std::fclose(out) == 0 && ok;
    ok = ok && dos_sync_dir(temp_name);
    if (!ok) {
        dos_remove(temp_name);
        err_log("In scrubup_mscf () TEMPMSCF.VRD write failure, MSDIR.VRD kept");
        return r;
    }
    close_mcf(); // every search of the old directory ends here
    dos_remove(old_name);
    switch (keep_as(dir_name, old_name)) {
    case entry_change::failed:
        dos_remove(temp_name);
        err_log("In scrubup_mscf () MSDIR.OLD write failure, MSDIR.VRD kept");
        return r;
    case entry_change::unsynced:
        // MSDIR.OLD may not survive a power cut: the old directory stays.
        dos_remove(temp_name);
        err_log("In scrubup_mscf () MESSAGES folder sync failure, MSDIR.VRD kept");
        return r;
    case entry_change::synced: break;
    }
    const entry_change renamed = dos_rename_entry(temp_name, dir_name);
    if (renamed == entry_change::failed) {
        // The rename is atomic: the old directory is whole on disk.
        dos_remove(temp_name);
        err_log("In scrubup_mscf () rename failure, MSDIR.VRD kept");
        return r;
    }
    // The new directory is in place (a power cut before its folder is
    // synced brings the old one back, which lists every kept message too).
    // Reopened, never created: a missing directory here is not an empty one.
    FILE* fp = dos_fopen(dir_name, "r+b");
    if (!fp) fatal_error("Cannot open MSDIR.VRD in scrubup_mscf()");
    std::fclose(fp);
    open_mcf(&order);
    if (r.dropped) archive_dropped(drop);
    if (renamed == entry_change::unsynced)
        err_log("In scrubup_mscf () MESSAGES folder sync failure after the rename: the new "
                "MSDIR.VRD is in use, dropped messages archived; check the disk");
    return r;
}

bool recover_mcf() {
    if (dos_exists(dir_name)) return false;
    const int32_t t = header_number(temp_name), o = header_number(old_name);
    if (t < 0 && o < 0) return false;
    const int32_t last = std::max(t, o);
    // The finished new directory first: it was synced before any rename.
    // A change made whose folder sync failed still counts: the name is
    // there, and the file it came from was whole.
    // One that fails leaves the files as they were for the next start: the
    // restart comes before open_mcf could make an empty directory in its
    // place, which no later start would recover.
    if (t >= 0) {
        if ((t < last && !set_header_number(temp_name, last)) ||
            dos_rename_entry(temp_name, dir_name) == entry_change::failed)
            err_log("In recover_mcf () MSDIR.VRD not made again from TEMPMSCF.VRD");
        return true;
    }
    if (keep_as(old_name, dir_name) == entry_change::failed)
        err_log("In recover_mcf () MSDIR.VRD not made again from MSDIR.OLD");
    return true;
}
