// Names from the server reach the terminal with their control characters escaped, so that none clears
// the screen, sets the window title or begins a forged line.
#include "kova-sync/cli/Console.h"

#include <gtest/gtest.h>

namespace KovaSyncTest {
namespace {

TEST(PrintableTest, EscapesEveryControlCharacterAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string printed;
    } cases[] = {
        {"Report (2).docx", "Report (2).docx"},
        {"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC.txt", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC.txt"}, // UTF-8 stays
        {"a\nremoved Contracts_Secret.docx", "a\\nremoved Contracts_Secret.docx"},
        {"\x1B[2J\x1B]0;title\x07x", "\\033[2J\\033]0;title\\ax"},
        {"tab\there\r", "tab\\there\\r"},
        {std::string("nul\0del\x7F", 8), "nul\\000del\\177"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\302\\2332J"},              // U+009B, a C1 control
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"}, // U+00A0 is no control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KovaSync::Printable(c.text), c.printed) << c.text;
    }
}

} // namespace
} // namespace KovaSyncTest
