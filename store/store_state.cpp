// The message store's single state record.
#include "store/store_state.h"

store_state store;

void store_reset() {
    if (store.mcf) std::fclose(store.mcf);
    store = store_state{};
}
