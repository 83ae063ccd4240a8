// Tests and benchmarks of large stores: the byte image of a directory file,
// written at once instead of through a hundred thousand appends.
#pragma once
#include "store/msdir.h"

#include <cstdint>
#include <string>

// The header (last number `last`), then the record make(i) for i = 1..n,
// each with its dir_pos set to its place.
template <class Make> std::string dir_image(int32_t last, int32_t n, Make make) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(n + 1) * MSCB_SIZE);
    auto put = [&bytes](mscb m, int32_t index) {
        m.dir_pos = index * MSCB_SIZE;
        uint8_t b[MSCB_SIZE];
        mscb_encode(m, b);
        bytes.append(reinterpret_cast<char*>(b), MSCB_SIZE);
    };
    mscb h;
    init_mscb(h, 0, last, "", "", "", "");
    put(h, 0);
    for (int32_t i = 1; i <= n; ++i) put(make(i), i);
    return bytes;
}
