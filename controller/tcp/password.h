// Passwords of the network program: stored as libsodium's salted argon2id
// hash string (interactive limits), checked through libsodium alone.
#pragma once
#include <string>

// The hash string of `password`; empty when libsodium fails (out of memory).
std::string pw_hash(const std::string& password);
// True when `password` matches `hash`. An empty or malformed hash matches
// nothing, but costs the same time as a real check, so a caller cannot tell
// an unknown call from a wrong password by the answer's delay.
bool pw_verify(const std::string& hash, const std::string& password);
