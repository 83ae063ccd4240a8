// The linear queue: reuse only after a complete read-out, silent drops, 0 as
// empty, bytes above 0x7F negative.
#include "controller/charq.h"

#include <gtest/gtest.h>

TEST(charq, takes_in_order_and_reports_empty_as_zero) {
    charq q(4);
    EXPECT_EQ(charq_get(&q), 0);
    charq_puts("AB", &q);
    EXPECT_EQ(charq_peek(&q), 'A');
    EXPECT_EQ(charq_get(&q), 'A');
    EXPECT_EQ(charq_get(&q), 'B');
    EXPECT_EQ(charq_get(&q), 0);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.rd, 0);
}

TEST(charq, full_queue_drops_until_read_out_completely) {
    charq q(3);
    EXPECT_EQ(charq_put('A', &q), 2);
    EXPECT_EQ(charq_put('B', &q), 1);
    EXPECT_EQ(charq_put('C', &q), 0);
    EXPECT_EQ(charq_put('D', &q), 0); // dropped
    EXPECT_EQ(charq_get(&q), 'A');
    EXPECT_EQ(charq_get(&q), 'B');
    EXPECT_EQ(charq_put('E', &q), 0); // room freed by reading is not reused yet
    EXPECT_EQ(charq_get(&q), 'C');
    EXPECT_EQ(charq_get(&q), 0);
    EXPECT_EQ(charq_put('F', &q), 2); // read out: starts again from the front
    EXPECT_EQ(charq_get(&q), 'F');
}

TEST(charq, high_bytes_come_back_negative_and_clear_empties) {
    charq q(4);
    charq_put(static_cast<int16_t>(0xE9), &q);
    charq_put(static_cast<int16_t>(static_cast<signed char>(0x81)), &q);
    EXPECT_EQ(charq_get(&q), static_cast<int16_t>(static_cast<signed char>(0xE9)));
    EXPECT_EQ(charq_get(&q), -127);
    charq_puts("XY", &q);
    charq_clear(&q);
    EXPECT_EQ(charq_get(&q), 0);
    EXPECT_EQ(q.buf[0], 0);
}
