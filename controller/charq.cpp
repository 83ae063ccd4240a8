// The linear character queue of the controller drivers.
#include "controller/charq.h"

// A negative capacity becomes 0. The buffer is one byte longer so the 0 after the last character
// always fits; capacity 3 gives 4 bytes.
charq::charq(int16_t cap)
    : capacity(cap < 0 ? 0 : cap), buf(static_cast<size_t>(capacity) + 1, '\0') {}

charq* charq_new(int16_t capacity) {
    return new charq(capacity);
}

int16_t charq_put(int16_t ch, charq* q) {
    // The test is on `count`, not on waiting characters, so room freed by reading stays unused
    // until the queue is cleared.
    if (q->count >= q->capacity) return 0;
    q->buf[static_cast<size_t>(q->count)] = static_cast<char>(ch);
    ++q->count;
    q->buf[static_cast<size_t>(q->count)] = '\0';
    return static_cast<int16_t>(q->capacity - q->count);
}

void charq_puts(const char* text, charq* q) {
    while (text && *text) charq_put(static_cast<int16_t>(*text++), q);
}

int16_t charq_peek(charq* q) {
    if (q->rd >= q->count) return 0;
    // The signed-char widening turns byte 0xE9 into a negative int16_t.
    return static_cast<signed char>(q->buf[static_cast<size_t>(q->rd)]);
}

int16_t charq_get(charq* q) {
    int16_t ch = charq_peek(q);
    // Taking the last waiting character clears the queue, so the next put starts again at the
    // front.
    if (q->rd < q->count && ++q->rd >= q->count) charq_clear(q);
    return ch;
}

void charq_clear(charq* q) {
    q->count = 0;
    q->rd = 0;
    q->buf[0] = '\0';
}
