// Messages entered at the console (message manager S): written in the
// editor (SYSOP.VRM) or taken from a file, filed as if they had arrived.
//
//   S[t] call                    editor      t: P (or none) private,
//   S[t] call file               file           B bulletin, T traffic, H help
//   S[t] call AT|@ address       editor
//   S[t] call AT|@ address file  file
//
// A file form whose file is not in the station directory takes the stored
// message of that number (MESSAGES\<file>); the editor forms never do.
#pragma once
#include "core/fields.h"

void sysop_msg(const parsed_line& p);
