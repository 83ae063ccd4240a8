// The command interpreter: every complete line the remote station sends
// while the mailbox answers the link is classified here and answered or
// routed (link and mode words, breaks, the commands before login, the
// handler of the session state).
#pragma once

// One received line (at most 95 characters; any bytes).
void mbo_line(const char* line);
