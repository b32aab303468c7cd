/*
 * Checks format_size's text: whole bytes below 1024, then one decimal in a unit chosen from the
 * exact count, so 1048575 reads "1024.0 KiB". Counts beyond TiB stay in TiB, up to UINT64_MAX.
 */
#include "scanner/format_size.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(FormatSize, ChoosesTheUnitBeforeRounding) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1048575, "1024.0 KiB"},
        {1048576, "1.0 MiB"},
        {5ULL << 30, "5.0 GiB"},
        {1ULL << 50, "1024.0 TiB"},
        {UINT64_MAX, "16777216.0 TiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tidewell
