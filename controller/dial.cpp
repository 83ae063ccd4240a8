// The network call's address, shared by the call dialog and the driver.
#include "controller/dial.h"

bool ctl_dial_network = false;
char ctl_dial_addr[80] = "";
