// The real terminal behind the cell buffer: ncursesw draws the cells that
// changed. Without a started terminal (tests) every call here does nothing.
#pragma once
#include <cstdint>

// Only the program itself takes the terminal: tests that run the start-up
// stay on the cell buffer even when started from a terminal.
void term_allow();

// Takes the terminal (locale, newterm, colours, raw keys) and registers its
// restore as a program-end hook. False when there is no terminal.
bool term_start();
bool term_active();
// Draws the cells that changed since the last call and places the cursor;
// rings the bell for BEL characters written meanwhile.
void term_render();
// The terminal changed size: redraw everything (or show the size notice).
void term_resized();
// Hands the terminal to another program and takes it back.
void term_suspend();
void term_resume();
// Gives the terminal back for good (program end).
void term_end();
// The descriptor of keyboard input (-1 without a terminal).
int term_input_fd();
