// The transmit line editor and its translation table.
#include "channel/kbd_line.h"

#include "channel/channel.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"

namespace {

// kbd_xlat, indexed by character code 0x00-0x7F.
constexpr char xlat_table[129] =
    // 0x00-0x0F: NUL, 0x01-0x08, TAB, LF, VT FF CR SO, 0x0F
    "*~~~~~~~~ ~****~"
    // 0x10-0x1F: 0x10-0x17, CAN, 0x19, 0x1A, ESC, 0x1C-0x1F
    "********~~*~****"
    // 0x20-0x2F:  ! " # $ % & ' ( ) * + , - . /
    " ==#*~=~~~~~~~~~"
    // 0x30-0x3F: 0-9 : ; < = > ?
    "~~~~~~~~~~~:(=)~"
    // 0x40-0x4F: @ A-O
    "~~~~~~~~~~~~~~~~"
    // 0x50-0x5F: P-Z [ \ ] ^ _
    "~~~~~~~~~~~(/)'-"
    // 0x60-0x6F: ` a-o
    "'~~~~~~~~~~~~~~~"
    // 0x70-0x7F: p-z { | } ~ DEL
    "~~~~~~~~~~~(/)=*";

// Typing is echoed only in keyboard-to-channel mode and in the local session. Other modes still
// send, but show nothing.
bool shown() {
    return core.console_mode == CM_CHANNEL || core.console_mode == CM_LOCAL;
}

void show(const char* text) {
    if (con.kbd_wdo) wputs(con.kbd_wdo, text);
}

// When the character lands at column 79, the rest of that screen line is cleared after it.
void show_char(int16_t ch) {
    if (!con.kbd_wdo) return;
    wputc(con.kbd_wdo, ch);
    if (chn.kbd_col == 79) wclreol();
}

void word_clear() {
    chn.kbd_len = 0;
    chn.kbd_word[0] = '\0';
}

// Sends the collected word, together with the character that ended it, in one controller write,
// and counts that as channel activity.
void hand_over() {
    chn.kbd_word[chn.kbd_len] = '\0';
    ctl_puts(chn.kbd_word);
    chn.activity_time = core.now;
    word_clear();
}

} // namespace

// Codes outside 0x00-0x7F are rejected, just as a '*' entry is.
char kbd_xlat(int16_t ch) {
    return ch >= 0 && ch < 0x80 ? xlat_table[ch] : '*';
}

void kbd_putc(int16_t ch, int16_t typed) {
    if (ch <= 0 || ch >= 0x80) return;
    // With nls set, a blank typed at column 0 is dropped, but program text keeps its leading
    // blanks.
    if (settings.nls && typed && chn.kbd_col == 0 && ch == ' ') return;
    const bool show_it = shown();
    // Control characters are always run through the table, printable ones only when lowercase is
    // off. So with lowercase on, "a!$[" passes unchanged.
    if (ch < 0x20 || !settings.lowercase) {
        char e = kbd_xlat(ch);
        if (e == '*') return;
        if (e != '~') ch = static_cast<unsigned char>(e);
    }
    // ESC aborts the controller's pending text, drops the unsent word and resets the column. The
    // keyboard window is cleared only when typing is shown.
    if (ch == 0x1B) {
        ctl_abort(1);
        word_clear();
        chn.kbd_col = 0;
        if (con.kbd_wdo) {
            wselect(con.kbd_wdo);
            if (show_it) wclear();
        }
        return;
    }
    // Wrap applies to typed text only: a blank typed at column 66 or later becomes a line end.
    if (typed && ch == ' ' && chn.kbd_col > 65) ch = '\n';
    // Once the word holds 127 characters, only LF and backspace still get in. An LF then fills
    // index 127, and its terminator still fits the KBD_WORD_MAX + 2 buffer.
    if (chn.kbd_len >= KBD_WORD_MAX && ch != '\n' && ch != '\b') return;
    if (show_it) {
        if (ch == '\b') {
            if (chn.kbd_len > 0) show("\b \b");
        } else if (ch == '\n' || ch >= 0x20) {
            show_char(ch);
        }
    }
    // Backspace on a non-empty word removes its last character and steps the column back. kbd_last
    // becomes the new last character, so a following '?' still checks for '+' correctly.
    if (ch == '\b' && chn.kbd_len > 0) {
        chn.kbd_word[--chn.kbd_len] = '\0';
        --chn.kbd_col;
        chn.kbd_last = chn.kbd_len > 0 ? chn.kbd_word[chn.kbd_len - 1] : 0;
        return;
    }
    if (ch != '\b') {
        chn.kbd_word[chn.kbd_len++] = static_cast<char>(ch);
        chn.kbd_word[chn.kbd_len] = '\0';
        ++chn.kbd_col;
    }
    // The over is '+' followed by '?'. For example, "GA+?" goes out as one word and a new keyboard
    // line is started.
    const bool over = ch == '?' && chn.kbd_last == '+';
    // Any blank or control character ends the word and goes out with it.
    if (ch <= 0x20 || over) {
        hand_over();
        if (over) {
            chn.kbd_col = 0;
            if (show_it) show("\r\n");
        }
    }
    // LF and the codes 0x01-0x04 restart the column count.
    if (ch == '\n' || (ch >= 0x01 && ch <= 0x04)) chn.kbd_col = 0;
    chn.kbd_last = ch;
}

// Each byte is widened through signed char, so codes above 0x7F arrive negative and kbd_putc drops
// them. A null pointer sends nothing.
void kbd_puts(const char* text) {
    while (text && *text) kbd_putc(static_cast<int16_t>(static_cast<signed char>(*text++)), 0);
}
