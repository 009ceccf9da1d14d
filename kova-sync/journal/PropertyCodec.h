// A property map as JSON text: an array of {name, type, value}, the form the journal stores and the
// earlier mirror layout wrote beside each document. Dates are stored as the DATE number, so they
// read back exactly; the earlier layout's "yyyy-mm-ddThh:mm:ssZ" texts are read too.
#pragma once

#include "kova-sync/plugin/MapRef.h"

#include <string>

namespace KovaSync {

std::string EncodeProperties(const MapRef& map);
// A short digest of the map's properties (64 bits of their names, types and values, hexadecimal),
// the same for equal maps from one run to the next.
std::string PropertyDigest(const MapRef& map);
// Adds the properties of the text to the map; throws std::runtime_error for text that is not such
// an array, or that holds a number its property's type cannot hold.
void DecodeProperties(const std::string& text, const MapRef& map);

} // namespace KovaSync
