// Letters as calls, commands, keys and DOS file names know them: A-Z and
// a-z only. The host's locale never takes part (in a Turkish locale the C
// library's toupper leaves 'i' alone and strcasecmp finds "login" and
// "LOGIN" different), so every layer upper-cases and compares through these.
#pragma once

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal texts, ignoring the case of ASCII letters.
inline bool equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    return *a == *b;
}

// Upper-cases the ASCII letters of `text` in place (null is left alone).
inline void upcase(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = ascii_upper(*text);
}
