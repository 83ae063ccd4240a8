// The station's settings, read once at start-up from ORBE.CNF or TARN.CNF,
// and the words derived from them.
#pragma once
#include <cstdint>

struct settings_rec {
    // Text keys: the rest of the line after "=", case and blanks kept.
    char signon[129];
    char sysmsg[129];
    char qth[82];
    char amtdev[128]; // serial device of the controller, case kept
    char netbind[64]; // the network program: the address it listens on, case kept
    // Word keys: the first word after the key, upper-cased.
    char mycall[10];
    char myselcal[8];
    char myroute[50];
    char mysuffix[10];
    char alog[62];
    char printer[22];
    char adelay[10];
    char mid[30];
    char privcall[10]; // call sign given full rights by the register
    char netport[8];   // the network program: the port it listens on
    // Number keys.
    int16_t amtport, amtrate, tupdate, almoff, almon, prtlog, logfec, loglf, maxlines, msgff, amode,
        aab, autolog, nls, ownheader, amtortimeout, shortheaders, statfore, statback, wdofore,
        wdoback, popfore, popback, heap, lcmd, pciscan, pcicd, pcitd, pciad, pcipd, pcidly, mars,
        lowercase, norton, eventlog, pk232rev, amt_d, amt_f, autoregister;
};

// Values derived after loading.
struct derived_words {
    char short_call[8];
    char eom_word[5];
    char logon_word[6];
    char end_word[3];
    char traffic_word[4];
    char over_word[5];
    char tz_word[16];
};

extern settings_rec settings;
extern derived_words words;

// Defaults of the running build (build record) into `settings`, `words`,
// `remote_call` and `remote_selcal`; used by read_config and by tests.
void settings_reset();

// Reads ORBE.CNF (or TARN.CNF) from the current directory. Returns false when
// neither exists, having changed nothing. read_config() prints the notice,
// waits for a key and ends the process in that case.
bool load_config();
void read_config();
