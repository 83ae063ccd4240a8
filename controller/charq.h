// The character queue between the program and a controller driver: linear,
// not circular. Space freed by reading is reused only once the queue has been
// read out completely; a full queue drops what it is offered. A 0 byte means
// "nothing", and bytes 0x80-0xFF come back negative (signed 8-bit widened).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct charq {
    int16_t capacity = 0;  // characters the queue can hold
    int16_t count = 0;     // characters appended since the queue was last empty
    int16_t rd = 0;        // position of the next character to take, 0..count
    std::vector<char> buf; // capacity + 1 bytes; buf[count] is always 0

    explicit charq(int16_t cap);
};

// A queue that lives for the rest of the program (the drivers' queues).
charq* charq_new(int16_t capacity);

// Appends `ch`; returns the room left, 0 when the character was dropped.
int16_t charq_put(int16_t ch, charq* q);
void charq_puts(const char* text, charq* q);
// The next character, taken or only looked at; 0 when the queue is empty.
int16_t charq_get(charq* q);
int16_t charq_peek(charq* q);
void charq_clear(charq* q);
// Characters waiting to be taken.
inline int16_t charq_waiting(const charq* q) {
    return static_cast<int16_t>(q->count - q->rd);
}
// Characters the queue takes before it drops any: what is left up to its
// capacity, whatever has been read.
inline int16_t charq_room(const charq* q) {
    return static_cast<int16_t>(q->capacity - q->count);
}
