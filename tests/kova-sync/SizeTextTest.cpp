// Sizes are told in one style everywhere: bytes below a kilobyte (one byte, not "1 bytes"), else one
// decimal in the largest unit of 1024 that fits; a transfer under way tells its bytes of the whole,
// and after its first second the rate and the time left.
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

TEST(SizeTextTest, ATransferTellsItsBytesRateAndTimeLeft) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const struct {
        std::uint64_t done;
        std::uint64_t total;
        std::chrono::steady_clock::duration took;
        const char* text;
    } cases[] = {
        {0, 314572800, milliseconds(300), "0 bytes of 300.0 MB"},
        {15728640, 314572800, milliseconds(500), "15.0 MB of 300.0 MB"},
        {31457280, 314572800, seconds(2), "30.0 MB of 300.0 MB, 15.0 MB/s, 18 s left"},
        {15728640, 314572800, seconds(10), "15.0 MB of 300.0 MB, 1.5 MB/s, 3 min 10 s left"},
        {314572800, 314572800, seconds(20), "300.0 MB of 300.0 MB, 15.0 MB/s"},
        {2048, 0, seconds(2), "2.0 KB, 1.0 KB/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KovaSync::TransferText(c.done, c.total, c.took), c.text) << c.text;
    }
}

} // namespace
} // namespace KovaSyncTest
