// The SELCAL derived from a call sign.
#include "core/selcal.h"

#include "core/state.h"

#include <cstring>

namespace {
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

void derive_selcal() {
    char sel[5] = "    ";
    const char* call = core.remote_call;
    const size_t len = std::strlen(call);
    if (len >= 4) {
        const char* slash = std::strchr(call, '/');
        // The search for letters stops at the first "/", so a suffix is left out: in "DL1AB/P" end
        // is 5 and the result is "DLAB".
        const size_t end = slash ? static_cast<size_t>(slash - call) : len;
        for (size_t i = 0; i < end; ++i)
            if (is_letter(call[i])) {
                sel[0] = call[i];
                break;
            }
        int pos = 3;
        // Walks back from end, filling sel[3], then sel[2], then sel[1]. A letter may serve twice,
        // so "K1AB" gives "KKAB".
        for (size_t i = end; i > 0 && pos >= 1; --i)
            if (is_letter(call[i - 1])) sel[pos--] = call[i - 1];
    }
    std::memcpy(core.remote_selcal, sel, sizeof sel);
}
