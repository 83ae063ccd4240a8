// The message control block: the 128-byte record that describes one message
// in MESSAGES/MSDIR.VRD, its flag bits, and its byte image on disk.
//
// Record layout (little-endian; text fields NUL-terminated within their width):
//
//   off width field         off width field
//     0   2   flags          42   7   to
//     2   4   number         49  40   at
//     6   4   orig_number    89   7   from
//    10   4   size           96   7   orig_bbs
//    14   4   filed         103  21   number_text
//    18   4   orig_time     124   4   dir_pos
//    22   4   fwd_time
//    26  16   bid
//
// Times are held in memory as 64-bit seconds since 1970 (GMT) and stored as
// unsigned 32-bit seconds (good until 2106). Text read from disk is cut at the
// field's width minus one even when the file holds no terminating 0.
#pragma once
#include "core/le.h"

#include <cstdint>

constexpr int MSCB_SIZE = 128;

// Channel: where the message came from.
constexpr uint16_t MS_AMTOR = 0x0001;  // radio link (session or forwarding)
constexpr uint16_t MS_PACKET = 0x0002; // set only by the operator's edit form
constexpr uint16_t MS_SYSOP = 0x0004;  // entered at the console
// Status: at most one is set (the status operations clear the others).
constexpr uint16_t MS_PENDING = 0x0010;   // N: waits for delivery or forwarding
constexpr uint16_t MS_FORWARDED = 0x0020; // Y: delivered or forwarded
constexpr uint16_t MS_STATIC = 0x0040;    // kept for reading
constexpr uint16_t MS_REJECTED = 0x0080;  // *: refused by a forwarding partner
// Type.
constexpr uint16_t MS_PRIVATE = 0x0100;
constexpr uint16_t MS_BULLETIN = 0x0200;
constexpr uint16_t MS_TRAFFIC = 0x0400; // NTS (ATS in the message-center personality)
constexpr uint16_t MS_HELP = 0x0800;
// K in lists, not counted as waiting; nothing sets it, everything keeps it.
constexpr uint16_t MS_KMARK = 0x4000;
// Cancelled, or not yet completely received (every new record has it).
constexpr uint16_t MS_CANCELLED = 0x8000;

constexpr uint16_t MS_CHANNELS = 0x000F;
constexpr uint16_t MS_STATUS = 0x00F0;
constexpr uint16_t MS_TYPES = 0x0F00;

// Field widths (each holds width - 1 characters and a terminating 0).
constexpr int MSCB_BID = 16, MSCB_CALL = 7, MSCB_AT = 40, MSCB_NUMTEXT = 21;

struct mscb {
    uint16_t flags;
    int32_t number;      // message number; also the name of the message file
    int32_t orig_number; // number at the originating mailbox; 0 = not available
    uint32_t size;       // length of the message file in bytes; 0 until filed
    int64_t filed;       // record created; reset at filing
    int64_t orig_time;   // time of origin from the oldest R: line; 0 = not available
    int64_t fwd_time;    // forwarded or delivered; 0 or less = never
    char bid[MSCB_BID];
    char to[MSCB_CALL];
    char at[MSCB_AT];
    char from[MSCB_CALL];
    char orig_bbs[MSCB_CALL];
    char number_text[MSCB_NUMTEXT];
    int32_t dir_pos; // byte offset of the record in MSDIR.VRD (128 x index)
};

// Field offsets in the byte image.
enum mscb_offset : int {
    MO_FLAGS = 0,
    MO_NUMBER = 2,
    MO_ORIG_NUMBER = 6,
    MO_SIZE = 10,
    MO_FILED = 14,
    MO_ORIG_TIME = 18,
    MO_FWD_TIME = 22,
    MO_BID = 26,
    MO_TO = 42,
    MO_AT = 49,
    MO_FROM = 89,
    MO_ORIG_BBS = 96,
    MO_NUMBER_TEXT = 103,
    MO_DIR_POS = 124
};

// The byte image of m (every byte set; text padded with zeros).
void mscb_encode(const mscb& m, uint8_t out[MSCB_SIZE]);
// The record of a byte image; text fields cut at width - 1.
void mscb_decode(const uint8_t in[MSCB_SIZE], mscb& m);

// Little-endian reads of the image, for the search that filters raw records.
inline uint16_t mscb_raw_flags(const uint8_t* r) {
    return le_get16(r);
}
inline int32_t mscb_raw_i32(const uint8_t* r, int off) {
    return static_cast<int32_t>(le_get32(r + off));
}

// Options of find_mscb (any combination; 0 continues the current search).
constexpr uint16_t FM_BID = 0x0002;       // bid equals the text, ignoring case
constexpr uint16_t FM_TO = 0x0004;        // to equals the text, ignoring case
constexpr uint16_t FM_AT = 0x0008;        // at contains the text (case counts)
constexpr uint16_t FM_FROM = 0x0010;      // from equals the text, ignoring case
constexpr uint16_t FM_BBS = 0x0020;       // orig_bbs equals the text, ignoring case
constexpr uint16_t FM_MINNUM = 0x4000;    // number >= min_number
constexpr uint16_t FM_CANCELLED = 0x8000; // cancelled records may be returned
