// The filter that received text passes on its way to the received queue, the
// same in every driver: a line end sent as CR, LF or CR LF becomes one line
// feed, runs of more than two line feeds are cut, a line is broken before
// its 80th column, and "+?" (the end of a turn) ends a line.
#pragma once
#include <cstdint>

struct charq;

struct line_filter {
    int16_t cr_run = 0, lf_run = 0, column = 0, prev = 0;
};

// Feeds one received character (control characters other than CR and LF
// already dropped); what comes out is appended to `q`.
void line_filter_put(line_filter& f, int16_t c, charq* q);
