// hfmbx-tcp: the mailbox with the network driver.
#include "core/build.h"
#include "program/main_loop.h"

int main(int argc, char** argv) {
    return hfmbx_main(argc, argv, build_tcp);
}
