// The link watch: follows the link state every pass, ends the session when
// the ARQ link goes, greets a station that links to the mailbox, and
// refreshes the status line.
#pragma once

// Every main-loop pass, after the controller poll.
void link_watch();
// The steps of a lost ARQ link: the line editor's word dropped, and the
// session closed when anything of it is left.
void link_lost();
