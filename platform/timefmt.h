// Time zone set-up and the broken-down times the station prints.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// TZ unset: TZ=GMT0 so that local time is GMT. Returns the standard-time zone name.
std::string tz_setup();

std::tm local_tm(int64_t t);
std::tm gmt_tm(int64_t t);

// The 24-character date text "Sat Dec 12 17:54:51 2026" of local time (C locale).
std::string date_text24(int64_t t);

// Reads a date text back (as date_text24 writes it) as local time; false if malformed.
bool parse_date_text24(const char* text, int64_t& t);
