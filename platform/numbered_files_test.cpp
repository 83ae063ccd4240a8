#include "platform/numbered_files.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Only names that "%ld" writes for a number in range count: the scrub takes
// a listed name for the text of that message.
TEST(dos_numbered_files, counts_the_names_a_number_is_written_as) {
    scratch_dir d;
    std::filesystem::create_directory("MESSAGES");
    const struct {
        const char* name;
        int32_t counted; // -1: not counted
    } rows[] = {
        {"0", 0},           {"7", 7},          {"999", 999},
        {"1000", -1}, // above max
        {"0123", -1},       {"12a", -1},       {"12.", -1},
        {"-5", -1},         {"MSDIR.VRD", -1}, {"99999999999", -1},
        {"4294967303", -1}, // 2^32 + 7 wraps to 7
    };
    for (const auto& r : rows) d.write(std::string("MESSAGES/") + r.name, "x");
    std::filesystem::create_directory("MESSAGES/42"); // a folder too: a name is a name
    std::vector<bool> has;
    ASSERT_TRUE(dos_numbered_files("MESSAGES", 999, has));
    ASSERT_EQ(has.size(), 1000u);
    std::vector<bool> want(1000, false);
    for (const auto& r : rows)
        if (r.counted >= 0) want[static_cast<size_t>(r.counted)] = true;
    want[42] = true;
    EXPECT_EQ(has, want);
    EXPECT_FALSE(dos_numbered_files("NOWHERE", 999, has));
}

} // namespace
