// A call sign as messages address it.
#include "core/call_address.h"

#include "core/fields.h"
#include "core/settings.h"

#include <cstring>

void address_form(char* out, const char* call) {
    char login[8];
    copy_cut(login, call ? call : "", settings.mars ? 8 : 7);
    copy_cut(out, std::strlen(login) <= 6 ? login : login + 1, CALL_ADDRESS_SIZE);
}
