// The list container.
#include "forward/list.h"

#include "core/fatal.h"

#include <new>

// Nodes are private to this file; List only holds pointers to them, and each node owns its item.
struct list_node {
    list_node* next;
    ListItem* item;
};

List::~List() {
    list_destroy(*this);
}

void list_init(List& l) {
    list_destroy(l);
    l.count = 0;
    l.head = l.cursor = l.tail = nullptr;
}

void list_append(List& l, std::unique_ptr<ListItem> item) {
    if (!item) return;
    // With nothrow, a failed allocation goes to fatal_system_error, and the item, still held by
    // the unique_ptr, is freed on return.
    auto* n = new (std::nothrow) list_node{nullptr, nullptr};
    if (!n) {
        fatal_system_error(0);
        return;
    }
    n->item = item.release();
    if (!l.head) {
        l.head = l.tail = n;
    } else {
        // The cursor moves only when the list already had a tail.
        l.cursor = l.tail;
        l.tail->next = n;
        l.tail = n;
    }
    ++l.count;
}

ListItem* list_first(List& l) {
    l.cursor = l.head;
    return l.cursor ? l.cursor->item : nullptr;
}

ListItem* list_next(List& l) {
    if (l.cursor) l.cursor = l.cursor->next;
    return l.cursor ? l.cursor->item : nullptr;
}

void list_destroy(List& l) {
    list_node* n = l.head;
    // The fields are cleared before the deletions, so a later destroy, such as the one in ~List,
    // finds an empty list.
    l.head = l.cursor = l.tail = nullptr;
    l.count = 0;
    while (n) {
        list_node* next = n->next;
        delete n->item;
        delete n;
        n = next;
    }
}
