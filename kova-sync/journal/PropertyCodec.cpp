/*
 * Turns a property map into JSON text and back, and boils it down to a digest. EncodeProperties
 * walks the map's properties, naming each type with TypeName and converting each value with
 * ValueToJson. DecodeProperties goes the other way: JsonPart trims the text, Parse reads it with
 * StrictReader, and ReadProperties checks each entry's shape. ToValue then converts each value by
 * its type name, and NumberAs checks the range. Any failure on the way in is rethrown as a single
 * runtime_error with an "unreadable property map" prefix. PropertyDigest hashes the same names,
 * types and values through the map's ForEach.
 */
#include "kova-sync/journal/PropertyCodec.h"

#include "Platform/OleAuto.h"
#include "Platform/Utf.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

namespace KovaSync {
using nlohmann::json;

namespace {

const char* TypeName(Host::PropertyType type) {
    switch (type) {
    case Host::PropertyType::String:
        return "string";
    case Host::PropertyType::Number:
        return "number";
    case Host::PropertyType::Date:
        return "date";
    case Host::PropertyType::Flag:
        return "flag";
    case Host::PropertyType::Double:
        return "double";
    case Host::PropertyType::Currency:
        return "currency";
    }
    // Reached only for a value outside the enum. It is written as "string", which ToValue also
    // reads as text.
    return "string";
}

DATE IsoToDate(const std::string& text) {
    unsigned year, month, day, hour, minute, second;
    // All six fields must convert. The fields go into SYSTEMTIME in its order: year, month, day of
    // week (left 0), day, hour, minute, second, milliseconds (0).
    if (std::sscanf(text.c_str(), "%u-%u-%uT%u:%u:%uZ", &year, &month, &day, &hour, &minute, &second) != 6) {
        throw std::runtime_error("bad date in a property map: " + text);
    }
    SYSTEMTIME time = {static_cast<WORD>(year),
                       static_cast<WORD>(month),
                       0,
                       static_cast<WORD>(day),
                       static_cast<WORD>(hour),
                       static_cast<WORD>(minute),
                       static_cast<WORD>(second),
                       0};
    DATE date = 0;
    SystemTimeToVariantTime(&time, &date);
    return date;
}

// Text becomes UTF-8, a date becomes its DATE number and currency becomes its scaled integer.
// Every other alternative of the variant goes in as it is.
json ValueToJson(const Host::PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::wstring>) {
                return Platform::WideToUtf8(v);
            } else if constexpr (std::is_same_v<T, Host::DateValue>) {
                return v.value;
            } else if constexpr (std::is_same_v<T, Host::CurrencyValue>) {
                return v.scaled;
            } else {
                return v;
            }
        },
        value);
}

// The number as T the way a stored map has always read it: integers exactly, fractions cut toward
// zero, and for an integer T true and false as 1 and 0. A number T cannot hold is refused rather
// than wrapped.
template <class T> T NumberAs(const json& value) {
    using Limits = std::numeric_limits<T>;
    // The JSON parser stores a non-negative integer as number_unsigned and a negative one as
    // number_integer, so both need their own range check.
    switch (value.type()) {
    case json::value_t::number_integer: {
        const std::int64_t number = value.get<std::int64_t>();
        if (std::is_floating_point_v<T> || (number >= Limits::lowest() && number <= Limits::max())) {
            return static_cast<T>(number);
        }
        break;
    }
    case json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (std::is_floating_point_v<T> || number <= static_cast<std::uint64_t>(Limits::max())) {
            return static_cast<T>(number);
        }
        break;
    }
    // Truncation comes before the range check. For BYTE, 255.9 gives 255, -0.5 gives 0 and 256.0
    // is refused. The upper bound is max + 1.0 with "<", which for LONGLONG stays exact because
    // max already rounds up to 2^63 as a double.
    case json::value_t::number_float: {
        const double number = value.get<double>();
        if constexpr (std::is_floating_point_v<T>) {
            return number;
        } else {
            const double whole = std::trunc(number);
            if (whole >= static_cast<double>(Limits::lowest()) &&
                whole < static_cast<double>(Limits::max()) + 1.0) {
                return static_cast<T>(whole);
            }
        }
        break;
    }
    // Only integer targets take a flag. A boolean read as double or DATE falls through to the "not
    // a number" error.
    case json::value_t::boolean:
        if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(value.get<bool>());
        }
        [[fallthrough]];
    default:
        throw std::runtime_error("a property value that is not a number");
    }
    throw std::runtime_error("a property value out of its type's range");
}

// The reference points into the JSON value, so that value must outlive its use.
const std::string& TextOf(const json& value) {
    if (!value.is_string()) {
        throw std::runtime_error("a property name, type or text that is not a text");
    }
    return value.get_ref<const std::string&>();
}

// A type name other than the five listed is read as text. A date is taken either as the DATE
// number or as an ISO text.
Host::PropertyValue ToValue(const std::string& type, const json& value) {
    if (type == "number") {
        return NumberAs<LONG>(value);
    }
    if (type == "date") {
        return Host::DateValue{value.is_string() ? IsoToDate(TextOf(value)) : NumberAs<DATE>(value)};
    }
    if (type == "flag") {
        return NumberAs<BYTE>(value);
    }
    if (type == "double") {
        return NumberAs<double>(value);
    }
    if (type == "currency") {
        return Host::CurrencyValue{NumberAs<LONGLONG>(value)};
    }
    return Platform::Utf8ToWide(TextOf(value));
}

// The part of the text a JSON reader reads: past a leading byte order mark, and up to the first
// NUL, where the text has always been taken to end.
std::string_view JsonPart(const std::string& text) {
    // For example, a byte order mark, then "[...]", then a NUL and more bytes gives just "[...]".
    // With no NUL, find gives npos and the rest of the text is kept.
    std::string_view json(text);
    if (json.substr(0, 3) == "\xEF\xBB\xBF") {
        json.remove_prefix(3);
    }
    return json.substr(0, json.find('\0'));
}

// The JSON reader, refusing an integer past 64 bits, which it would otherwise take as a rounded
// floating-point number.
class StrictReader : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;
    // The parser reports an integer past 64 bits, such as 18446744073709551616, as a float. The
    // text has no '.', 'e' or 'E' only when it was written as an integer.
    bool number_float(json::number_float_t value, const json::string_t& text) {
        if (text.find_first_of(".eE") == std::string::npos) {
            throw std::runtime_error("a number past 64 bits");
        }
        return json_sax_dom_parser::number_float(value, text);
    }
};

// sax_parse is a template on the reader's own type, so StrictReader's number_float is called even
// though it only hides the base method. Syntax errors throw the library's exception, which
// DecodeProperties rewraps.
json Parse(std::string_view text) {
    json document;
    StrictReader reader(document);
    json::sax_parse(text.begin(), text.end(), &reader);
    return document;
}

// Reads each {name, type, value} of the array into the map. Keys other than these three are
// skipped with what they hold; of a key given twice the last counts.
void ReadProperties(const json& document, Host::LSMemoryPropertyMap& map) {
    if (!document.is_array()) {
        throw std::runtime_error("not an array of properties");
    }
    // The buffer is reused for every property: it is resized to the converted length, then filled
    // in place.
    std::wstring name;
    for (const json& property : document) {
        if (!property.is_object()) {
            throw std::runtime_error("not an array of properties");
        }
        const auto nameField = property.find("name");
        const auto typeField = property.find("type");
        const auto valueField = property.find("value");
        if (nameField == property.end() || typeField == property.end() || valueField == property.end()) {
            throw std::runtime_error("a property without its name, type or value");
        }
        for (const auto& field : {nameField, typeField, valueField}) {
            // Rejects arrays and objects as name, type or value. A null value still gets through
            // here and is refused by ToValue.
            if (field->is_structured()) {
                throw std::runtime_error("a property value that is not a single value");
            }
        }
        const std::string& utf8Name = TextOf(*nameField);
        // Values are converted before the name is stored. A failure part way leaves the properties
        // already read in the map.
        Host::PropertyValue value = ToValue(TextOf(*typeField), *valueField);
        name.resize(Platform::Utf8ToWideLength(utf8Name));
        Platform::Utf8ToWideInto(utf8Name, name.data());
        map.Set(name, std::move(value));
    }
}

} // namespace

std::string EncodeProperties(const MapRef& map) {
    json properties = json::array();
    // dump() with no indent gives compact text. Each entry keeps the order in which Properties()
    // yields them.
    for (const Host::Property& property : map->Properties()) {
        properties.push_back({{"name", Platform::WideToUtf8(property.name)},
                              {"type", TypeName(property.type())},
                              {"value", ValueToJson(property.value)}});
    }
    return properties.dump();
}

void DecodeProperties(const std::string& text, const MapRef& map) {
    try {
        ReadProperties(Parse(JsonPart(text)), *map.get());
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("unreadable property map: ") + error.what());
    }
}

std::string PropertyDigest(const MapRef& map) {
    // Eight bytes at a time, each word multiplied in and folded: it tells whether a listing changed,
    // it guards nothing.
    std::uint64_t hash = 0x243F6A8885A308D3ull;
    // Each word is xored in, multiplied, then folded by its own high bits shifted down 29, so high
    // bits reach the low ones.
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    };
    const auto feed = [&mix](const void* data, std::size_t size) {
        // The length goes in before the bytes, so the boundary between fields counts: name "ab"
        // with value "c" differs from "a" with "bc".
        mix(size);
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (; size >= sizeof(std::uint64_t); size -= sizeof(std::uint64_t), bytes += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, sizeof word);
            mix(word);
        }
        // A tail of 1 to 7 bytes is zero-padded into one last word.
        if (size != 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, size);
            mix(word);
        }
    };
    map->ForEach([&feed](std::wstring_view name, const Host::PropertyValue& value) {
        feed(name.data(), name.size() * sizeof(wchar_t));
        // The variant index goes in too, so equal bytes under different alternatives give
        // different digests.
        const std::size_t type = value.index();
        feed(&type, sizeof type);
        std::visit(
            [&feed](const auto& held) {
                using Value = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<Value, std::wstring>) {
                    feed(held.data(), held.size() * sizeof(wchar_t));
                } else if constexpr (std::is_same_v<Value, Host::DateValue>) {
                    feed(&held.value, sizeof held.value);
                } else if constexpr (std::is_same_v<Value, Host::CurrencyValue>) {
                    feed(&held.scaled, sizeof held.scaled);
                } else {
                    // Hashes the raw bytes, so for a double 0.0 and -0.0 differ. The digest also
                    // depends on the byte order and on the size of wchar_t.
                    feed(&held, sizeof held);
                }
            },
            value);
    });
    // 16 hex digits plus the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace KovaSync
