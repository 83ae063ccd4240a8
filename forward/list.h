// The list container: a singly linked list of owned, polymorphic items with a
// built-in cursor. It holds the forwarding table and the forward queue.
//
// Ownership: list_append takes the item; the list deletes it, exactly once,
// through its virtual destructor when the list is destroyed. A list is never
// copied, and destroying it twice is harmless.
#pragma once
#include <cstdint>
#include <memory>

struct ListItem {
    ListItem() = default;
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;
    virtual ~ListItem() = default;
};

struct list_node;

struct List {
    uint32_t count = 0;          // number of items
    list_node* head = nullptr;   // first node
    list_node* cursor = nullptr; // reached by the last first/next step or append
    list_node* tail = nullptr;   // last node: appending is constant time

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    virtual ~List();
};

void list_init(List& l);
// Adds the item at the end (the list owns it from now on). When the list was
// not empty the cursor is left on the former last node, as a walk to the end
// would leave it. A null item is ignored.
void list_append(List& l, std::unique_ptr<ListItem> item);
ListItem* list_first(List& l);
ListItem* list_next(List& l);
// Deletes every item and node; the list is empty afterwards.
void list_destroy(List& l);
// The same, and the list object itself is released (`free_list`).
template <class L> void list_destroy(std::unique_ptr<L>& l) {
    if (l) list_destroy(static_cast<List&>(*l));
    l.reset();
}
