// How large a reply read as XML may be. A reply is parsed whole into a tree that takes many times its
// size (about 18 times for a reply of empty elements), so a reply other than document content larger
// than any real listing is refused before it is parsed; document content comes as DIME, which is not
// parsed, and is bounded by the transfer's own body limit.
#pragma once

#include "Platform/ComUtil.h"

#include <cstdint>

// 64 MiB: a listing of a container with 100,000 documents is about 40 MiB.
constexpr std::uint64_t kLargestXmlReply = std::uint64_t{64} << 20;

// Throws LSHttpError 12152 (an invalid reply) when the body would be read as XML (it begins with
// white space, "<", a byte-order mark or NUL) and is larger than kLargestXmlReply.
void RefuseOverlongXmlReply(const _variant_t& body);
