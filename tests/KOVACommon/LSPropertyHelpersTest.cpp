/*
 * Tests the string and presence helpers over an in-memory property map whose methods can be made
 * to fail, plus ConvertNameDashes. Each test gets a fresh map. A failed read gives the default, a
 * failed write throws its HRESULT, and a failed presence check answers false.
 */
#include "KOVACommon/LSPropertyHelpers.h"
#include "Host/PropertyMap.h"
#include "KOVACommon/LSItemVocabulary.h"

#include <gtest/gtest.h>

namespace {

using Host::LSMemoryPropertyMap;
using Host::PropertyMapMethod;

// The HRESULT a call throws as a bare value, or S_OK when it throws nothing.
template <class Call> HRESULT ThrownHResult(Call call) {
    // Only a thrown long is caught, which is how the helpers throw an HRESULT; any other exception
    // escapes and fails the test.
    try {
        call();
    } catch (long thrown) {
        return static_cast<HRESULT>(thrown);
    }
    return S_OK;
}

class PropertyHelpersTest : public testing::Test {
protected:
    // The fixture owns the single reference Create hands back and gives it up here.
    ~PropertyHelpersTest() override { map->Release(); }
    LSMemoryPropertyMap* map = LSMemoryPropertyMap::Create();
};

TEST_F(PropertyHelpersTest, ReadsGiveTheStoredTextOrTheDefault) {
    map->Set(L"Mavisto.FromServerFileId", std::wstring(L"Meridio://srv/doc/5"));
    EXPECT_EQ(LSPropertyHelpers::getStrProp(map, ItemProperty::MavistoFromServerFileId, L"x"),
              L"Meridio://srv/doc/5");
    EXPECT_EQ(LSPropertyHelpers::getStrProp(map, ItemProperty::UniqueId, L"default"), L"default");

    // With reads of this name failing, the helper returns the default instead of throwing.
    map->Failures().Fail(PropertyMapMethod::GetItemStr, E_FAIL, L"Mavisto.FromServerFileId");
    EXPECT_EQ(LSPropertyHelpers::getStrProp(map, ItemProperty::MavistoFromServerFileId, L"default"),
              L"default");
}

TEST_F(PropertyHelpersTest, AReadKeepsTheTextAfterAnEmbeddedNul) {
    // The value is 12 characters with a NUL at index 5. Reading all of it back shows the helper
    // copies by length, not up to the first NUL.
    const std::wstring value(L"first\0second", 12);
    map->Set(L"Mavisto.SyncIssueMessage", value);
    EXPECT_EQ(LSPropertyHelpers::getStrProp(map, ItemProperty::MavistoSyncIssueMessage, L"x"), value);
}

TEST_F(PropertyHelpersTest, NullStringReadsAsEmptyNotAsDefault) {
    map->Set(L"UniqueId", std::wstring());
    // The map now returns a null string for the stored empty value. The result is empty, not the
    // default, so presence decides rather than the text.
    map->SetEmptyStringsAsNull(true);
    EXPECT_EQ(LSPropertyHelpers::getStrProp(map, ItemProperty::UniqueId, L"default"), L"");
}

TEST_F(PropertyHelpersTest, NullMapIsInvalidArgument) {
    EXPECT_EQ(ThrownHResult([] { LSPropertyHelpers::getStrProp(nullptr, ItemProperty::UniqueId, L""); }),
              E_INVALIDARG);
    EXPECT_EQ(ThrownHResult([] { LSPropertyHelpers::setStrProp(nullptr, ItemProperty::UniqueId, L"v"); }),
              E_INVALIDARG);
    // Unlike the read and write helpers, a presence check on a null map answers false instead of
    // throwing.
    EXPECT_FALSE(LSPropertyHelpers::hasProp(nullptr, ItemProperty::UniqueId));
}

TEST_F(PropertyHelpersTest, WritesStoreOrThrowTheRefusal) {
    // An empty value is stored, not skipped.
    LSPropertyHelpers::setStrProp(map, ItemProperty::MavistoSyncIssueMessage, L"");
    EXPECT_EQ(std::get<std::wstring>(*map->Find(L"Mavisto.SyncIssueMessage")), L"");
    map->Failures().Fail(PropertyMapMethod::PutItemStr, E_ACCESSDENIED);
    EXPECT_EQ(ThrownHResult([&] { LSPropertyHelpers::setStrProp(map, ItemProperty::UniqueId, L"v"); }),
              E_ACCESSDENIED);
}

TEST_F(PropertyHelpersTest, PresenceFollowsTheMapAndAFailureIsAbsence) {
    EXPECT_FALSE(LSPropertyHelpers::hasProp(map, ItemProperty::MavistoNoPropertyPages));
    // A stored zero byte still counts as present.
    map->Set(L"Mavisto.NoPropertyPages", BYTE{0});
    EXPECT_TRUE(LSPropertyHelpers::hasProp(map, ItemProperty::MavistoNoPropertyPages));
    map->Failures().Fail(PropertyMapMethod::GetItemExists, E_FAIL);
    EXPECT_FALSE(LSPropertyHelpers::hasProp(map, ItemProperty::MavistoNoPropertyPages));
}

TEST(ConvertNameDashes, HyphensQuadrupleAndUnderscoresBecomeHyphens) {
    // Each hyphen becomes four hyphens, and each underscore becomes one hyphen that is not
    // quadrupled again. So "a-_b" gives a, four hyphens, one more hyphen, then b.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Doc-Type", L"Doc----Type"}, {L"my_field", L"my-field"}, {L"a-_b", L"a-----b"},
        {L"Title", L"Title"},          {L"--", L"--------"},       {L"", L""},
    };
    for (const auto& [name, expected] : cases) {
        CStdStr<wchar_t> converted(name);
        ConvertNameDashes(converted);
        EXPECT_EQ(converted, expected) << name;
    }
}

} // namespace
