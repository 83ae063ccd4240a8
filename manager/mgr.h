// The message manager: the operator's command line for the message store
// while the console is in message-manager mode. Commands are rows of one
// table, tried in order; the first whose word and field count fit runs.
#pragma once
#include "core/fields.h"

#include <cstdint>

struct mgr_state {
    char mgr_line[62]; // 60 characters, the blank added at Enter, the 0
    int16_t mgr_len;
};
extern mgr_state mgr;
void mgr_reset();

// One console key (Enter arrives as line feed): edits the line, runs it on Enter.
void mgr_key(int16_t key);
// Parses and runs one command line.
void mgr_command(const char* line);

// A number argument: signed 32-bit decimal; anything else (or out of range) 0.
int32_t mgr_number(const char* text);

void print_msg(int32_t number);
void mgr_heard();
void mgr_users();
void cancel_bulletins(int32_t first, int32_t last);
void cancel_msgs(int32_t first, int32_t last);
void view_log();
// The P row: "P number" prints one message, "PN..." the waiting ones to this station.
void mgr_print(const parsed_line& p);
