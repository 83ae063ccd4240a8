// The command interpreter's CLS: clears the terminal after the program has
// given it back.
#pragma once

void cls();
