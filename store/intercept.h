// The intercept: the operator's table INTRCPT.VRD redirects messages by
// rewriting their `at`.
//
// INTRCPT.VRD (text, optional, read at every filing) is a sequence of pairs
// of white-space separated words, line structure free, no comments:
//
//   N1XYZ  N2ABC.#NENG        a call sign, matched exactly (case ignored)
//   K9*    K9XYZ.#ETN         a prefix and "*": every longer key with that prefix
//
// A pattern longer than 7 characters, or a route longer than 39, is cut and
// the rest of that word skipped, so later pairs keep their places.
#pragma once
#include "store/mscb.h"

#include <cstdio>

// Looks m up by its `to`, then by the first part of its `at`; on a match the
// route becomes m's `at` and the record is written.
void apply_intercept(mscb* m);

// Reads pairs from the table's current position until a pattern matches
// `key`; then copies the route into m's `at`, writes m and returns true.
// False at the end of the table.
bool intercept(FILE* table, const char* key, mscb* m);

// The pattern rule above.
bool call_match(const char* pattern, const char* key);
