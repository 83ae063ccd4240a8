// Which numbered files a folder holds, read in one pass over its entries:
// cheaper than asking for each name when many are asked for (the nightly
// scrub's archive of a hundred thousand texts).
#pragma once
#include <cstdint>
#include <vector>

// Sets has[n] for every entry of the folder `dos_folder` whose name is the
// number n written as "%ld" writes it (decimal digits, no leading zero),
// 0 <= n <= max; has is resized to max + 1 and cleared first. False when
// the folder cannot be read (has is then unusable).
bool dos_numbered_files(const char* dos_folder, int32_t max, std::vector<bool>& has);
