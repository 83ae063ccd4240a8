// Time zone and time formatting on the host C library.
#include "platform/timefmt.h"

#include <cstdio>
#include <cstdlib>

std::string tz_setup() {
    // A TZ that is already set is kept, whatever it holds.
    if (!std::getenv("TZ")) ::setenv("TZ", "GMT0", 1);
    ::tzset();
    // After tzset, tzname[0] is the standard-time name.
    return tzname[0] ? tzname[0] : "GMT";
}

std::tm local_tm(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm r{};
    ::localtime_r(&tt, &r);
    return r;
}

std::tm gmt_tm(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm r{};
    ::gmtime_r(&tt, &r);
    return r;
}

std::string date_text24(int64_t t) {
    static const char* const wday[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm m = local_tm(t);
    char buf[64];
    // %.3s caps each name at three letters and %3d pads the day, so day 5 reads "Dec  5"; the
    // modulo keeps both indexes in their tables.
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", wday[m.tm_wday % 7],
                  mon[m.tm_mon % 12], m.tm_mday, m.tm_hour, m.tm_min, m.tm_sec, 1900 + m.tm_year);
    return buf;
}

bool parse_date_text24(const char* text, int64_t& t) {
    std::tm m{};
    if (!text || !::strptime(text, "%a %b %d %H:%M:%S %Y", &m)) return false;
    // -1 lets mktime decide from the date whether summer time applies.
    m.tm_isdst = -1;
    t = static_cast<int64_t>(std::mktime(&m));
    return true;
}
