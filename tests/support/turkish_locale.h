// The Turkish locale for a test's life: there the C library's toupper leaves
// 'i' as it is and strcasecmp finds "login" and "LOGIN" different, the
// classic trap for code that means ASCII letters. Made once with localedef
// when the host lacks it; the locale before is restored afterwards.
#pragma once
#include <string>

class turkish_locale {
  public:
    turkish_locale();
    ~turkish_locale();
    turkish_locale(const turkish_locale&) = delete;
    turkish_locale& operator=(const turkish_locale&) = delete;
    // False when the host can neither find nor make the locale.
    bool active() const { return on; }

  private:
    bool on = false;
    std::string before;
};
