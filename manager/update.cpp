// The nightly update.
#include "manager/update.h"

// The maintenance work fills this; until then update_due stays set.
void nightly_update() {}
