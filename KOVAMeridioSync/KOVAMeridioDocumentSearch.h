// The filter's own interface for a host that looks for documents on the server by their title: a
// host whose upload was cut short between storing a document and linking it into its folder finds the
// stored document this way (it is in no folder, so no listing shows it).
#pragma once

#include "KOVASyncBasicsLib/PropertyMap.h"

// Hit lines of raw_FindDocumentsByTitle: fields separated by TAB, TABs and line feeds inside a field
// turned into blanks.
namespace MeridioDocumentHit {
constexpr int ServerFileId = 0; // as the filter writes it on a stored document
constexpr int Title = 1;
constexpr int Linked = 2;  // "1": a container references it or a part holds it; "0": in no folder
constexpr int Creator = 3; // the user who added it, as the server names them
constexpr int Created = 4; // when it was added, the server's date text ("2024-03-05T07:08:09Z")
constexpr int Size = 5;    // its latest version's size in bytes; empty when the server does not tell
constexpr int FieldCount = 6;
} // namespace MeridioDocumentHit

struct IKOVAMeridioDocumentSearch : IDispatch {
    // The title a new document takes when a file of the name is uploaded.
    virtual HRESULT STDMETHODCALLTYPE raw_GetUploadTitle(BSTR fileName, BSTR* title) = 0;
    // The documents of the folder's server whose title is the title (the server's comparison, which
    // may ignore letter case), documents marked for deletion left out: one line per hit, at most
    // maximumHits. The search logs in when the session is not open yet.
    virtual HRESULT STDMETHODCALLTYPE raw_FindDocumentsByTitle(ILSPropertyMap* folder, BSTR title,
                                                               LONG maximumHits, BSTR* hits) = 0;

protected:
    ~IKOVAMeridioDocumentSearch() = default;
};
KOVA_DECLARE_UUID(IKOVAMeridioDocumentSearch, "0b8f6f4e-5d51-4c3a-9a57-2f1c7e64d0a3");
_COM_SMARTPTR_TYPEDEF(IKOVAMeridioDocumentSearch, __uuidof(IKOVAMeridioDocumentSearch));
