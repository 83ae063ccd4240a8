// The transmit line editor: every character for the remote station, typed by
// the operator or sent by the program, passes here. It filters and translates
// for the radio alphabet (kbd_xlat), shows typing in the keyboard window
// (keyboard-to-channel mode and the local session), wraps typed lines after
// column 65 and hands the text to the controller a word at a time, each word
// with the blank or control character that ended it.
#pragma once
#include <cstdint>

// `typed` is 1 for a key typed by the operator, 0 for program text.
void kbd_putc(int16_t ch, int16_t typed);
// Program text: kbd_putc(ch, 0) for each character.
void kbd_puts(const char* text);

// The kbd_xlat entry of a character 0x00-0x7F: '*' rejects it, '~' passes it
// unchanged, anything else replaces it.
char kbd_xlat(int16_t ch);
