// The shared tokenizer: a line split into at most eight upper-cased fields,
// and in-place character replacement.
#pragma once
#include "platform/ascii.h" // equal_nocase, upcase: ASCII letters only

#include <cstdint>

constexpr int PF_MAX_FIELDS = 8;
constexpr int PF_FIELD_SIZE = 40; // 39 characters and the terminating 0

struct parsed_line {
    int16_t count;
    char field[PF_MAX_FIELDS][PF_FIELD_SIZE];
};

// Splits `line` (may be null) at any of `delims`; runs of delimiters make no
// empty fields; a token of 40 characters or more ends the split.
void parse_fields(const char* line, parsed_line& result, const char* delims);

// Replaces every `from` in `text` by `to`; equal characters change nothing.
void replace_char(char* text, char from, char to);

// Copies at most size - 1 characters of src and always terminates dst.
void copy_cut(char* dst, const char* src, int size);
