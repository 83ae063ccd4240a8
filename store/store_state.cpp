// The message store's single state record.
#include "store/store_state.h"

store_state store;

void store_reset() {
    if (store.mcf) std::fclose(store.mcf);
    uint32_t generation = store.generation + 1; // searches of the old state end
    store = store_state{};
    store.generation = generation;
}
