// Build record of hfmbx-tcp: the mailbox reached over the network.
#include "controller/tcp/tcp.h"
#include "core/build.h"

const build_info build_tcp = {
    .program = "hfmbx-tcp",
    .version = "2.09",
    .amtrate = 2400,
    .aab = 0,
    .amtortimeout = 60,
    .lowercase = 1, // the network carries small letters as they are
    .amt_d = 0,
    .amt_f = 0,
    .bulletins_registered_only = true,
    .driver = &tcp_driver,
};
