// The filter's COM object as a host queries it: every interface of the object leads back to the
// same identity, and only the library's own interface reports error info.
#include "tests/KOVAMeridioSync/MeridioServerFixture.h"

namespace {

using namespace MeridioTest;

// Pairs an IID with the name that SCOPED_TRACE prints, so a failing check shows which interface it
// was on.
struct Interface {
    const char* name;
    IID iid;
};

// Both tests walk all seventeen entries: the first expects each one to be found, and the second
// expects each one to answer the error-info question.
const Interface kInterfaces[] = {
    {"IKOVAMeridioSyncFilter", __uuidof(IKOVAMeridioSyncFilter)},
    {"IDispatch", __uuidof(IDispatch)},
    {"ILSSyncFilter2", __uuidof(ILSSyncFilter2)},
    {"ILSSyncFilter", __uuidof(ILSSyncFilter)},
    {"ISupportErrorInfo", __uuidof(ISupportErrorInfo)},
    {"ILSNeedsShutdownInfo", __uuidof(ILSNeedsShutdownInfo)},
    {"ILSLockingSyncFilter", __uuidof(ILSLockingSyncFilter)},
    {"ILSManualDeletionsSyncFilter", __uuidof(ILSManualDeletionsSyncFilter)},
    {"ILSQueryRepository", __uuidof(ILSQueryRepository)},
    {"ILSHeaderOnlySync", __uuidof(ILSHeaderOnlySync)},
    {"ILSOnlineCheck", __uuidof(ILSOnlineCheck)},
    {"ILSDeleteableSyncFilter", __uuidof(ILSDeleteableSyncFilter)},
    {"ILSCreateableFolderSyncFilter", __uuidof(ILSCreateableFolderSyncFilter)},
    {"ILSDirectCopyMove", __uuidof(ILSDirectCopyMove)},
    {"ILSCreateSendLink", __uuidof(ILSCreateSendLink)},
    {"ILSEditDocPropsSyncFilter", __uuidof(ILSEditDocPropsSyncFilter)},
    {"IKOVAMeridioDocumentSearch", __uuidof(IKOVAMeridioDocumentSearch)},
};

TEST(MeridioComObject, EveryInterfaceLeadsToTheSameObject) {
    MeridioHost host;
    // COM identity: an IUnknown queried from any of the object's interfaces must be this same
    // pointer, so every entry below is compared against it.
    const Owned<IUnknown> identity = host.Query<IUnknown>();
    ASSERT_TRUE(identity);
    for (const Interface& entry : kInterfaces) {
        SCOPED_TRACE(entry.name);
        IUnknown* found = nullptr;
        ASSERT_EQ(identity->QueryInterface(entry.iid, reinterpret_cast<void**>(&found)), S_OK);
        const Owned<IUnknown> owned(found);
        IUnknown* back = nullptr;
        // The query goes back through the interface just found, not through identity, so this
        // checks each interface's own QueryInterface.
        ASSERT_EQ(found->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back, identity.get());
        // back is a raw pointer holding the reference that QueryInterface added, so it is released
        // by hand.
        back->Release();
    }
    // Seeded with a non-null value, so the check after the call proves the object writes null on
    // E_NOINTERFACE rather than leaving the out parameter as it was.
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(identity->QueryInterface(__uuidof(IClassFactory), reinterpret_cast<void**>(&none)),
              E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST(MeridioComObject, OnlyTheLibrarysOwnInterfaceReportsErrorInfo) {
    MeridioHost host;
    const Owned<ISupportErrorInfo> errorInfo = host.Query<ISupportErrorInfo>();
    ASSERT_TRUE(errorInfo);
    // Pins the library's interface to a fixed GUID, so a changed IID fails here as well as in the
    // loop below.
    EXPECT_EQ(__uuidof(IKOVAMeridioSyncFilter),
              Platform::GuidFromText("ad155c80-6f42-48ea-a84a-31d295cabba8"));
    for (const Interface& entry : kInterfaces) {
        SCOPED_TRACE(entry.name);
        // S_FALSE from InterfaceSupportsErrorInfo means no error info for that IID, so every entry
        // but the library's own interface must answer S_FALSE, IDispatch and the ILS interfaces
        // included.
        const HRESULT expected = entry.iid == __uuidof(IKOVAMeridioSyncFilter) ? S_OK : S_FALSE;
        EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(entry.iid), expected);
    }
}

} // namespace
