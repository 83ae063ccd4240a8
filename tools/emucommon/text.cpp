// Text helpers of the controller emulators (see text.h).
#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper on a negative char value is undefined.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    // An empty or all-blank string gives "".
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string visible(const std::string& s) {
    std::string v;
    char buf[8];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            v += static_cast<char>(c);
        } else {
            // Byte 0x0D becomes "<0D>"; buf's 8 bytes hold the four characters and the NUL.
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            v += buf;
        }
    }
    return v;
}

size_t find_text(const std::string& hay, const std::string& needle, size_t from) {
    // from is clamped to hay's size so the start iterator stays valid; an empty needle is found at
    // from, except at or past the end, where the result is npos.
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(std::min(from, hay.size())),
                          hay.end(), needle.begin(), needle.end(), [](char a, char b) {
                              return std::toupper(static_cast<unsigned char>(a)) ==
                                     std::toupper(static_cast<unsigned char>(b));
                          });
    return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}
