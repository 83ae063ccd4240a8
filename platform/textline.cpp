// Lines and bytes of the operator's text files.
#include "platform/textline.h"

int text_getc(FILE* fp) {
    int c;
    // Loops until a non-zero byte or EOF.
    while ((c = std::getc(fp)) == 0) {
    }
    return c;
}

bool read_text_line(FILE* fp, std::string& line) {
    line.clear();
    int c = text_getc(fp);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = text_getc(fp)) line.push_back(static_cast<char>(c));
    // Only one CR before the LF goes: "ab\r\r\n" gives "ab\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}
