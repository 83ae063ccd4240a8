// Reading the operator's text files (FORWARD.VRD, HELPWDO., INTRCPT.VRD):
// a line is taken whole by its length, however long, so no line ever runs
// into the next. A NUL byte is no text: it is dropped where it stands, and
// what follows it on its line stays.
#pragma once
#include <cstdio>
#include <string>

// The next byte of the stream, NUL bytes skipped; EOF at the end.
int text_getc(FILE* fp);

// One line without its line end (LF, and a CR before it); false at the end
// of the stream. A last line without a line end is a line.
bool read_text_line(FILE* fp, std::string& line);
