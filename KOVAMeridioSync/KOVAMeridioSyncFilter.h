// The COM class of the Meridio sync filter: KOVAMeridioSyncFilterImpl behind the host's interfaces.
#pragma once

#include "KOVAMeridioSync/KOVAMeridioSyncFilterImpl.h"
#include "Platform/AtlCom.h"

// The library's own dual interface of the filter; it adds no methods.
struct IKOVAMeridioSyncFilter : IDispatch {
protected:
    // The protected destructor stops code from deleting the object through an interface pointer.
    // Its lifetime runs through reference counting instead.
    ~IKOVAMeridioSyncFilter() = default;
};
// This binds the interface to its IID. __uuidof, and so the map's COM_INTERFACE_ENTRY for it,
// reads that IID.
KOVA_DECLARE_UUID(IKOVAMeridioSyncFilter, "ad155c80-6f42-48ea-a84a-31d295cabba8");

// This type is declared but never defined. It only carries the class id that __uuidof reads back
// below.
struct KOVAMeridioSyncFilterClass;
KOVA_DECLARE_UUID(KOVAMeridioSyncFilterClass, "1F70C760-CD0B-461A-87E0-7CB06119C11D");
// As an inline variable, this has one definition across every translation unit that includes the
// header. CComCoClass takes its address as a template argument.
inline const CLSID CLSID_KOVAMeridioSyncFilter = __uuidof(KOVAMeridioSyncFilterClass);

// CComSingleThreadModel keeps the reference count without interlocked operations. Several bases
// reach IDispatch, so the map's ENTRY2 lines route IDispatch and ILSSyncFilter queries through
// ILSSyncFilter2.
class CKOVAMeridioSyncFilter : public CComObjectRootEx<CComSingleThreadModel>,
                               public CComCoClass<CKOVAMeridioSyncFilter, &CLSID_KOVAMeridioSyncFilter>,
                               public ISupportErrorInfo,
                               public IDispatchImpl<IKOVAMeridioSyncFilter>,
                               public IDispatchImpl<KOVAMeridioSyncFilterImpl>,
                               public IDispatchImpl<ILSLockingSyncFilter> {
public:
    // Registration and unregistration run the registry script stored under resource id 106.
    DECLARE_REGISTRY_RESOURCEID(106)

    BEGIN_COM_MAP(CKOVAMeridioSyncFilter)
    COM_INTERFACE_ENTRY(IKOVAMeridioSyncFilter)
    COM_INTERFACE_ENTRY2(IDispatch, ILSSyncFilter2)
    COM_INTERFACE_ENTRY(ILSSyncFilter2)
    COM_INTERFACE_ENTRY2(ILSSyncFilter, ILSSyncFilter2)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(ILSNeedsShutdownInfo)
    COM_INTERFACE_ENTRY(ILSLockingSyncFilter)
    COM_INTERFACE_ENTRY(ILSManualDeletionsSyncFilter)
    COM_INTERFACE_ENTRY(ILSQueryRepository)
    COM_INTERFACE_ENTRY(ILSHeaderOnlySync)
    COM_INTERFACE_ENTRY(ILSOnlineCheck)
    COM_INTERFACE_ENTRY(ILSDeleteableSyncFilter)
    COM_INTERFACE_ENTRY(ILSCreateableFolderSyncFilter)
    COM_INTERFACE_ENTRY(ILSDirectCopyMove)
    COM_INTERFACE_ENTRY(ILSCreateSendLink)
    COM_INTERFACE_ENTRY(ILSEditDocPropsSyncFilter)
    COM_INTERFACE_ENTRY(IKOVAMeridioDocumentSearch)
    END_COM_MAP()

    // ISupportErrorInfo: only the library's own interface reports error info.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

    // ILSLockingSyncFilter, forwarded to the filter's locking operations.
    HRESULT STDMETHODCALLTYPE raw_Checkout(ILSPropertyMap* item) override;
    HRESULT STDMETHODCALLTYPE raw_LockingMethod2(ILSPropertyMap* item) override;
    // The state comes back as a BYTE here, not as the VARIANT_BOOL that get_IsCheckedOut gives.
    HRESULT STDMETHODCALLTYPE raw_GetCheckedOutState(ILSPropertyMap* item, BYTE* checkedOut) override;
    HRESULT STDMETHODCALLTYPE raw_CancelCheckout(ILSPropertyMap* item) override;
};
