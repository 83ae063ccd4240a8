// INTRCPT.VRD and its call patterns.
#include "store/intercept.h"

#include "core/fatal.h"
#include "core/fields.h"
#include "platform/dosfile.h"
#include "platform/textline.h"
#include "store/find.h"
#include "store/msdir.h"

#include <cstring>

namespace {

bool blank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The next white-space separated word, upper-cased, at most size - 1
// characters; the rest of a longer word is skipped. False at the end.
bool read_word(FILE* fp, char* out, int size) {
    int c;
    // Leading blanks are skipped first, so line breaks and tabs between words carry no meaning.
    while ((c = text_getc(fp)) != EOF && blank(c)) {
    }
    if (c == EOF) return false;
    int n = 0;
    for (; c != EOF && !blank(c); c = text_getc(fp))
        if (n < size - 1) out[n++] = ascii_upper(static_cast<char>(c));
    out[n] = 0;
    return true;
}

} // namespace

// A pattern equal to the key, case ignored, matches at once. Otherwise characters are compared
// with case until a "*" is met while the key still has characters left. So "K9*" matches "K9A" but
// not "K9", and anything after the "*" is never compared.
bool call_match(const char* pattern, const char* key) {
    if (equal_nocase(pattern, key)) return true;
    for (; *pattern && *key; ++pattern, ++key) {
        if (*pattern == '*') return true;
        if (*pattern != *key) return false;
    }
    return false;
}

bool intercept(FILE* table, const char* key, mscb* m) {
    if (!m) {
        err_log("In intercept () null pmscb");
        return false;
    }
    char pattern[8], route[40];
    // A pattern with no route after it ends the loop, just as the end of the table does.
    while (read_word(table, pattern, sizeof pattern) && read_word(table, route, sizeof route)) {
        if (call_match(pattern, key)) {
            copy_cut(m->at, route, sizeof m->at);
            update_mscb(m);
            return true;
        }
    }
    return false;
}

void apply_intercept(mscb* m) {
    if (!m) {
        err_log("In intercept () null pmscb");
        return;
    }
    FILE* table = dos_fopen_nocase("INTRCPT.VRD", "r");
    if (!table) return;
    if (!intercept(table, m->to, m)) {
        // The first pass read to the end of the table, so the file is rewound before the second
        // look-up.
        std::rewind(table);
        char key[50];
        copy_cut(key, at_first(m->at), sizeof key);
        intercept(table, key, m);
    }
    std::fclose(table);
}
