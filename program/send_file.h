// The operator's Send File: a text file sent to the remote station line by
// line while this station holds the turn.
#pragma once

// Only while this station sends ("Only When Transmitting" otherwise). Asks
// for a name; the file is looked for in the station directory, then in
// MESSAGES. A file still being sent gives way to the new one. "File Not
// Found" when neither holds a regular file of that name (the earlier file
// goes on).
void send_file_dialog();
