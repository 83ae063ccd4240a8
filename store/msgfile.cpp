// Reading and writing the fixed parts of message files.
#include "store/msgfile.h"

#include "core/fatal.h"
#include "core/fields.h"
#include "core/settings.h"
#include "platform/dosfile.h"
#include "platform/timefmt.h"

#include <cstdio>
#include <cstring>

void msg_file_name(char* out, int size, int32_t number) {
    std::snprintf(out, static_cast<size_t>(size), "MESSAGES\\%ld", static_cast<long>(number));
}

// Years are printed modulo 100 and months as tm_mon plus one: 1991-03-12 15:45 GMT gives
// "R:910312/1545z".
void format_own_rline(char* out, int size, int32_t number, int64_t t) {
    std::tm g = gmt_tm(t);
    std::snprintf(out, static_cast<size_t>(size), "R:%02d%02d%02d/%02d%02dz @:%s %s #:%ld",
                  g.tm_year % 100, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, settings.myroute,
                  settings.qth, static_cast<long>(number));
}

const char* msg_subject(int32_t number) {
    static char subject[60];
    char name[32];
    msg_file_name(name, sizeof name, number);
    FILE* fp = dos_fopen_in_order(name);
    if (!fp) {
        std::strcpy(subject, "<File Not Found>");
        return subject;
    }
    // Cleared first, so an empty file or one of only blank lines yields "" rather than the
    // previous call's subject.
    subject[0] = 0;
    // fgets takes at most 59 characters; of a longer line only that first piece is returned.
    while (std::fgets(subject, sizeof subject, fp)) {
        subject[std::strcspn(subject, "\r")] = 0;
        subject[std::strcspn(subject, "\n")] = 0;
        if (subject[0]) break;
    }
    std::fclose(fp);
    return subject;
}

void set_bbs_fld(mscb* m) {
    if (!m) {
        err_log("In set_bbs_fld () null pmscb");
        return;
    }
    char name[32];
    msg_file_name(name, sizeof name, m->number);
    FILE* fp = dos_fopen_in_order(name);
    if (!fp) return;
    // last starts as the subject line. Each following line is upper-cased and, while it contains
    // R:, becomes last, so the loop ends holding the final R: line of the run. With no R: line,
    // last keeps the subject.
    char last[128] = "", line[128];
    if (!std::fgets(last, sizeof last, fp)) last[0] = 0;
    while (std::fgets(line, sizeof line, fp)) {
        upcase(line);
        if (!std::strstr(line, "R:")) break;
        std::memcpy(last, line, sizeof last);
    }
    std::fclose(fp);
    const char* r = std::strstr(last, "R:");
    const char* at = std::strstr(last, "@:");
    const char* num = std::strstr(last, "#:");
    if (!r || !at || !num) return;

    at += 2;
    // The call runs to the first space, dot, CR or LF: "@:N1XYZ.#NENG" gives N1XYZ (5). An empty
    // call or one longer than 6 leaves orig_bbs as it was.
    size_t n = std::strcspn(at, " .\r\n");
    if (n >= 1 && n <= 6) {
        std::memcpy(m->orig_bbs, at, n);
        m->orig_bbs[n] = 0;
    }

    num += 2;
    int64_t v = 0;
    // Digits are added while v is at most 99999999, so at most nine are read and v fits int32_t;
    // "#:8x" gives 8, and no digits give 0.
    for (int i = 0; num[i] >= '0' && num[i] <= '9' && v <= 99999999; ++i)
        v = v * 10 + (num[i] - '0');
    m->orig_number = static_cast<int32_t>(v);

    char date[12] = {};
    std::strncpy(date, r + 2, 11);
    m->orig_time = parse_r_time(date);
}

int64_t parse_r_time(const char* s) {
    static const int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Two characters as a number; the characters are not checked to be digits,
    // an out-of-range result rejects the date, and so does a text that ends early.
    auto two = [s](int at) {
        for (int i = 0; i < at + 2; ++i)
            if (!s[i]) return -1;
        return (s[at] - '0') * 10 + (s[at + 1] - '0');
    };
    if (!s) return 0;
    int yy = two(0), month = two(2), day = two(4), hour = two(7), minute = two(9);
    if (yy < 0 || yy > 99 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return 0;
    int64_t year = yy > 89 ? 1900 + yy : 2000 + yy;
    // Whole years from 1970 at 365 days, plus a day for each leap year from 1972 to year-1: for
    // 2000, (2000-1969)/4 = 7. The next step adds this year's own leap day from March on.
    int64_t t = (year - 1970) * 31536000 + ((year - 1969) / 4) * 86400 +
                static_cast<int64_t>(before_month[month - 1]) * 86400;
    if ((year - 1972) % 4 == 0 && month >= 3) t += 86400;
    return t + static_cast<int64_t>(day - 1) * 86400 + hour * 3600 + minute * 60;
}
