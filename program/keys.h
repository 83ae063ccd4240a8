// The operator's keys: the main loop hands one waiting key at a time here;
// function keys act on the link, Tab and F3 open the menu of link and console
// commands, everything else goes where the console mode says.
#pragma once

// Reads one key and routes it.
void kbd_dispatch();
// F9: take the sending turn (ARQ) or start an FEC transmission.
void key_f9();
// F10: hand the turn over (ARQ) or end the FEC transmission.
void key_f10();
// The Tab menu: one selection, or nothing after 60 seconds without a key.
void tab_menu();
// HELPWDO. in a full-screen pop-up until a key is pressed.
void help_window();
// Menu K: mailbox on/off, telling a linked station.
void toggle_mailbox();
