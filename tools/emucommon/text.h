// Text helpers of the controller emulators: capitals, trimming, bytes shown
// printable in the operator's log, and a case-blind search.
#pragma once
#include <cstddef>
#include <string>

std::string upper(std::string s);
// Without leading and trailing blanks, tabs, CR and LF.
std::string trim(const std::string& s);
// Printable form of bytes for the operator's log: others as <XX>.
std::string visible(const std::string& s);
// Where `needle` stands in `hay` from `from` on, capitals and small letters
// matching each other; npos when it does not.
size_t find_text(const std::string& hay, const std::string& needle, size_t from);
