// Sizes are told in one style everywhere: bytes below a kilobyte (one byte, not "1 bytes"), else one
// decimal in the largest unit of 1024 that fits.
#include "kova-sync/cli/Messages.h"

#include <gtest/gtest.h>

namespace KovaSyncTest {
namespace {

TEST(SizeTextTest, OneHumanUnitStyle) {
    const std::pair<std::uintmax_t, const char*> cases[] = {
        {0, "0 bytes"},   {1, "1 byte"},           {1023, "1023 bytes"},   {1024, "1.0 KB"},
        {1536, "1.5 KB"}, {314572800, "300.0 MB"}, {1288490189, "1.2 GB"}, {5497558138880, "5.0 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(KovaSync::SizeText(bytes), text) << bytes;
    }
}

} // namespace
} // namespace KovaSyncTest
