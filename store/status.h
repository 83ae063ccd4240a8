// The five status operations and the monthly traffic counters. Each takes
// the record to change (normally the buffer find_mscb returned), changes it
// and writes it with update_mscb. None touches the channel bits, the type
// bits or MS_KMARK.
//
//              private    bulletin             traffic     help       MS_CANCELLED
//   pending    PENDING    PENDING if for       PENDING     STATIC     cleared
//                         elsewhere, else      (1)
//                         STATIC
//   forwarded  FORWARDED  STATIC               FORWARDED   FORWARDED  unchanged
//                                              (2)
//   reject     REJECTED   REJECTED             REJECTED    REJECTED   unchanged
//   cancel     -          -                    -           -          set
//   restore    PENDING    -                    PENDING     -          cleared
//
//   (1) counted received, unless entered at the console (MS_SYSOP)
//   (2) counted sent, unless it was FORWARDED already
//
// Counter file "%d-%d.%s" (month, years since 1900, NTS or ATS; GMT), one line:
//   "SENT: %d  RECEIVED: %d  NTS MESSAGES\r\n"
#pragma once
#include "store/mscb.h"

void forwarded(mscb* m); // delivered or forwarded: fwd_time = now
void cancel(mscb* m);
void pending(mscb* m); // filed: waits for delivery or forwarding; filed = now
void reject(mscb* m);  // refused by a forwarding partner
void restore(mscb* m); // undoes a cancel

// Adds one to this month's sent (sent != 0) or received count.
void count_traffic(int sent);
