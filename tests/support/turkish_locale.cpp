// The Turkish locale, made with localedef into a scratch folder on first use.
#include "tests/support/turkish_locale.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* name = "tr_TR.UTF-8";

bool try_set() {
    return std::setlocale(LC_ALL, name) != nullptr;
}

// The folder of locales made for the tests (one per user, kept between runs).
std::string made_dir() {
    return (fs::temp_directory_path() / ("hfmbx-locales-" + std::to_string(::getuid()))).string();
}

bool make_locale(const std::string& dir) {
    // Made beside the folder and renamed into it, so tests running at the
    // same time never see half a locale.
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string tmp = dir + "/." + name + "." + std::to_string(::getpid());
    const std::string cmd = "localedef -i tr_TR -f UTF-8 '" + tmp + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 && !fs::exists(tmp + "/LC_CTYPE")) {
        fs::remove_all(tmp, ec);
        return false;
    }
    fs::rename(tmp, dir + "/" + name, ec);
    if (ec) fs::remove_all(tmp, ec); // another test made it first
    return true;
}

} // namespace

turkish_locale::turkish_locale() {
    const char* now = std::setlocale(LC_ALL, nullptr);
    before = now ? now : "C";
    if (try_set()) {
        on = true;
        return;
    }
    const std::string dir = made_dir();
    ::setenv("LOCPATH", dir.c_str(), 1);
    if (!fs::exists(dir + "/" + name + "/LC_CTYPE")) make_locale(dir);
    on = try_set();
    if (!on) ::unsetenv("LOCPATH");
}

turkish_locale::~turkish_locale() {
    std::setlocale(LC_ALL, before.c_str());
    ::unsetenv("LOCPATH");
}
