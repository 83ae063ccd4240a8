// Password hashing and checking through libsodium.
#include "controller/tcp/password.h"

#include <sodium.h>

namespace {

bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// A hash to check against when the call has none: the same work as a real check.
const std::string& decoy() {
    static const std::string h = pw_hash("no password is this one");
    return h;
}

} // namespace

std::string pw_hash(const std::string& password) {
    if (!ready()) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return out;
}

bool pw_verify(const std::string& hash, const std::string& password) {
    if (!ready()) return false;
    const bool real = !hash.empty() && hash.size() < crypto_pwhash_STRBYTES;
    const std::string& h = real ? hash : decoy();
    const bool match = crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
    return real && match;
}
