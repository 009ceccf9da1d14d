/*
 * Refuses a byte-array reply that looks like XML and exceeds kLargestXmlReply by throwing
 * LSHttpError before it is parsed; other variant types and other replies pass untouched.
 */
#include "KOVACommon/LSReplySize.h"

#include "KOVACommon/LSHttpError.h"
#include "Platform/WinError.h"
#include "VantrelCommon/LSDiag.h"
#include "VantrelCommon/TextUtils.h"

namespace {

// What the XML reader parses: text that may begin a document.
bool BeginsAsXml(unsigned char first) {
    return first == '<' || first == ' ' || first == '\t' || first == '\r' || first == '\n' || first == 0 ||
           first == 0xEF || first == 0xFE || first == 0xFF;
}

} // namespace

void RefuseOverlongXmlReply(const _variant_t& body) {
    if (body.vt != (VT_ARRAY | VT_UI1) || body.parray == nullptr) {
        return;
    }
    const std::uint64_t size = body.parray->rgsabound[0].cElements;
    // The size test comes first, so an empty array's data is never read; a 70 MiB reply starting
    // with "<" is refused, while one starting with any other byte is let through.
    if (size <= kLargestXmlReply || !BeginsAsXml(*static_cast<const unsigned char*>(body.parray->pvData))) {
        return;
    }
    const CStdStr<wchar_t> message = FormatString(
        L"The server's reply of %llu bytes is larger than %llu MiB, the most a reply other than "
        L"document content may be; it was not read",
        static_cast<unsigned long long>(size), static_cast<unsigned long long>(kLargestXmlReply >> 20));
    LSDIAG_ERROR << message;
    throw LSHttpError(ERROR_HTTP_INVALID_SERVER_RESPONSE, message);
}
