// The local name of a document or folder: its display name made safe as one path element on Linux
// (no "/", no NUL or other control character, not "." or "..", at most 255 bytes of UTF-8 cut at a character
// boundary, a document's extension kept) and unique within its directory without regard to letter case. A
// name that is taken gets a numbered suffix, "Report (2).docx".
#pragma once

#include <set>
#include <string>

namespace KovaSync {

constexpr std::size_t kMaxNameBytes = 255;

// The safe form of the display name; the second and later candidates carry " (n)" before the
// extension (documents) or at the end (folders).
std::string CandidateName(const std::wstring& displayName, bool isDocument, unsigned number = 1);

// Whether the name is one path element of a directory: not empty, not "." or "..", no "/" or NUL, at
// most kMaxNameBytes. A name joined to a directory path must be one, or the path could reach outside.
bool IsSingleName(const std::string& name);

// Whether the name is the display name's safe form, with or without the number added to keep it unique.
bool IsCandidateName(const std::string& name, const std::wstring& displayName, bool isDocument);

// The key under which names compare: the same for names that differ only in letter case.
std::string NameKey(const std::string& name);

// The names taken in one directory.
class DirectoryNames {
public:
    void Take(const std::string& name);
    bool IsTaken(const std::string& name) const;
    // The name is free again (its file took another name).
    void Release(const std::string& name);
    // The first free candidate for the display name, now taken.
    std::string Claim(const std::wstring& displayName, bool isDocument);

private:
    std::set<std::string> keys_;
};

} // namespace KovaSync
