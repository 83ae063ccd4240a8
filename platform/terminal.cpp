// The ncursesw renderer of the cell buffer. Cells are compared with what the
// terminal already shows, so a pass that changed nothing costs one compare of
// a counter, and a changed pass draws only the cells that differ.
#define NCURSES_WIDECHAR 1
#include "platform/terminal.h"

#include "platform/cells.h"
#include "platform/cp437.h"
#include "platform/process.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace {

// Set only by term_allow; term_start refuses to take the terminal until it is set.
bool allowed = false;
// The screen from newterm, non-null exactly while the terminal is taken; every public call below
// tests it first and does nothing without it.
SCREEN* term = nullptr;
// Set by term_resized when the terminal has fewer rows or columns than the cell buffer;
// term_render then only rings bells.
bool too_small = false;
bool colours16 = false;
bool have_colour = false;
bool utf8 = true; // the locale can show Unicode; otherwise line drawing falls back to ACS
// The cells last drawn, meaningful only while shown_valid is set; term_resized clears shown_valid
// so that the next render draws every cell.
cell shown[scr_rows][scr_cols];
bool shown_valid = false;
// The scr.changes count at the last render; with shown_valid set, an equal count means there is
// nothing to draw.
uint32_t shown_changes = 0;
// The terminal settings from before curses took it, restored by on_fatal_signal, which cannot call
// curses.
termios saved_tio{};
bool have_saved_tio = false;

// PC colour numbers to curses colour numbers (blue/red and cyan/yellow swap).
constexpr short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair numbers start at 1 because curses keeps pair 0 as the default. With 16 colours, fore 14 on
// back 1 gives 1 + 14*8 + 1 = 114; with 8 colours fore becomes 6, giving pair 50, and draw_cell
// adds bold for the brightness.
short pair_of(int fore, int back) {
    if (!colours16) fore &= 7;
    return static_cast<short>(1 + fore * 8 + back);
}

void setup_colours() {
    have_colour = has_colors() && start_color() == OK;
    if (!have_colour) return;
    // Sixteen foregrounds need 16 colours and pairs up to 1 + 15*8 + 7 = 128, that is 129 pairs
    // including pair 0.
    colours16 = COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8;
    int fores = colours16 ? 16 : 8;
    for (int f = 0; f < fores; ++f)
        for (int b = 0; b < 8; ++b) {
            // A bright foreground (8..15) takes the same base colour plus 8, the bright half of a
            // 16-colour palette: f = 12 gives COLOR_RED + 8.
            short cf = static_cast<short>(pc_to_curses[f & 7] + (f >= 8 ? 8 : 0));
            init_pair(pair_of(f, b), cf, pc_to_curses[b]);
        }
}

void draw_cell(int row, int col, const cell& c) {
    // Attribute byte: the low nibble is the foreground, bits 4..6 the background and bit 7 blink;
    // 0x1E gives fore 14 on back 1.
    int fore = c.attr & 0x0F, back = (c.attr >> 4) & 0x07;
    attr_t a = A_NORMAL;
    if (c.attr & 0x80) a |= A_BLINK;
    short pair = 0;
    if (have_colour) {
        pair = pair_of(fore, back);
        if (!colours16 && fore >= 8) a |= A_BOLD;
    } else {
        if (fore >= 8) a |= A_BOLD;
        // Without colour, dark text on a non-black background is shown reversed; every other
        // combination is drawn plain.
        if (back != 0 && fore == 0) a |= A_REVERSE;
    }
    // Without a UTF-8 locale, only the six single-line box characters map to ACS; any other byte
    // from 0x7F up is shown as '?'.
    if (!utf8 && c.ch >= 0x7F) {
        chtype ch = '?';
        switch (c.ch) {
        case 0xC4: ch = ACS_HLINE; break;
        case 0xB3: ch = ACS_VLINE; break;
        case 0xDA: ch = ACS_ULCORNER; break;
        case 0xBF: ch = ACS_URCORNER; break;
        case 0xC0: ch = ACS_LLCORNER; break;
        case 0xD9: ch = ACS_LRCORNER; break;
        default: break;
        }
        mvaddch(row, col, ch | a | static_cast<chtype>(COLOR_PAIR(pair)));
        return;
    }
    // setcchar takes a NUL-terminated wide string, so the one character is followed by 0.
    wchar_t w[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
    cchar_t cc;
    setcchar(&cc, w, a, pair, nullptr);
    mvadd_wch(row, col, &cc);
}

// Emergency restore on signals that end the process without the main loop
// noticing: only async-signal-safe calls.
void on_fatal_signal(int sig) {
    // Descriptor 1 is the stdout that newterm was given.
    if (have_saved_tio) ::tcsetattr(1, TCSANOW, &saved_tio);
    static const char reset[] = "\033[0m\033[?25h\033[?1049l\r\n";
    // The result is ignored: a signal handler has nothing to do about a failed write.
    [[maybe_unused]] ssize_t n = ::write(1, reset, sizeof reset - 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void catch_fatal_signals() {
    for (int sig : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        // A signal that is ignored on entry stays ignored; the handler is not put on it.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        // SA_RESETHAND puts the default back on entry, and the handler then raises the signal
        // again so the process ends with that signal's status.
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

} // namespace

void term_allow() {
    allowed = true;
}

bool term_start() {
    // A second start keeps the terminal already taken.
    if (term) return true;
    // Both must be terminals, because newterm reads keys from stdin and draws on stdout.
    if (!allowed || !::isatty(0) || !::isatty(1)) return false;
    // The environment's locale must be set before nl_langinfo and before ncursesw draws wide
    // characters.
    std::setlocale(LC_ALL, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Read before newterm changes any modes, so it holds the settings to restore.
    have_saved_tio = ::tcgetattr(1, &saved_tio) == 0;
    term = newterm(nullptr, stdout, stdin);
    if (!term) return false;
    set_escdelay(25);
    // In raw mode the control keys arrive as keys; nodelay makes key reads return at once when no
    // key is waiting.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    setup_colours();
    catch_fatal_signals();
    at_terminal_end(term_end);
    // Computes too_small and draws the first full screen.
    term_resized();
    return true;
}

bool term_active() {
    return term != nullptr;
}

void term_resized() {
    if (!term) return;
    shown_valid = false;
    too_small = LINES < scr_rows || COLS < scr_cols;
    erase();
    // clearok makes the next refresh repaint the whole terminal rather than only what curses
    // believes differs.
    clearok(curscr, TRUE);
    if (too_small) {
        mvaddnstr(0, 0, "Terminal too small: 80 x 25 needed", COLS > 0 ? COLS : 0);
        refresh();
        return;
    }
    term_render();
}

void term_render() {
    if (!term) return;
    // Bells are rung even when the screen is too small or unchanged; any number of BELs since the
    // last render gives one beep.
    if (scr.bells) {
        beep();
        scr.bells = 0;
    }
    if (too_small) return;
    if (shown_valid && shown_changes == scr.changes) return;
    for (int row = 0; row < scr_rows; ++row)
        for (int col = 0; col < scr_cols; ++col)
            if (!shown_valid || !(shown[row][col] == scr.cells[row][col])) {
                draw_cell(row, col, scr.cells[row][col]);
                shown[row][col] = scr.cells[row][col];
            }
    shown_valid = true;
    shown_changes = scr.changes;
    // The screen position is 1-based; a cursor row past the last one is put on the last row.
    int cy = scr.screen_y() - 1, cx = scr.screen_x() - 1;
    if (cy >= scr_rows) cy = scr_rows - 1;
    move(cy, cx);
    refresh();
}

void term_suspend() {
    if (!term) return;
    // def_prog_mode saves the curses mode that reset_prog_mode restores in term_resume.
    def_prog_mode();
    endwin();
}

void term_resume() {
    if (!term) return;
    reset_prog_mode();
    // Redraws everything, since the other program drew over the screen.
    term_resized();
}

void term_end() {
    if (!term) return;
    endwin();
    delscreen(term);
    // With term null, later calls do nothing and term_start can take the terminal again.
    term = nullptr;
}

int term_input_fd() {
    return term ? 0 : -1;
}
