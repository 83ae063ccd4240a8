// CLS on a terminal: home the cursor and clear the screen.
#include "platform/cls.h"

#include <unistd.h>

void cls() {
    if (!::isatty(STDOUT_FILENO)) return;
    static const char seq[] = "\033[H\033[2J";
    [[maybe_unused]] ssize_t r = ::write(STDOUT_FILENO, seq, sizeof seq - 1);
}
