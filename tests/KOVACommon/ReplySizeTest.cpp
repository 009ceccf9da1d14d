// A reply that would be read as XML and is larger than any real listing is refused before it is
// parsed (its tree would take many times its size); document content (DIME) of any size passes.
#include "KOVACommon/LSHttpError.h"
#include "KOVACommon/LSReplySize.h"
#include "Platform/OleAuto.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

_variant_t Body(std::size_t size, unsigned char first) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    std::memset(array->pvData, 'x', size);
    static_cast<unsigned char*>(array->pvData)[0] = first;
    VARIANT body;
    VariantInit(&body);
    body.vt = VT_ARRAY | VT_UI1;
    body.parray = array;
    return _variant_t(body, false);
}

TEST(ReplySizeTest, RefusesOnlyAnOverlongReplyThatWouldBeParsed) {
    const struct {
        std::size_t size;
        unsigned char first;
        bool refused;
    } cases[] = {
        {kLargestXmlReply, '<', false},      {kLargestXmlReply + 1, '<', true},
        {kLargestXmlReply + 1, ' ', true},   {kLargestXmlReply + 1, 0xEF, true}, // a UTF-8 byte-order mark
        {kLargestXmlReply + 1, 0x0C, false}, // a DIME message's first byte
    };
    for (const auto& c : cases) {
        const _variant_t body = Body(c.size, c.first);
        if (c.refused) {
            try {
                RefuseOverlongXmlReply(body);
                ADD_FAILURE() << c.size << " " << int{c.first};
            } catch (const LSHttpError& error) {
                EXPECT_EQ(error.status, 12152);
                EXPECT_NE(error.message.find(L"larger than 64 MiB"), std::wstring::npos);
            }
        } else {
            EXPECT_NO_THROW(RefuseOverlongXmlReply(body)) << c.size << " " << int{c.first};
        }
    }
}

} // namespace
