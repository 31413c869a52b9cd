#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <string>
#include <unordered_map>

// The names of property ids that the text form of exemplars and cohorts writes beside each id,
// taken from the section "Properties" of an INI file whose keys are ids and whose values are
// comma-separated descriptions with the name in their fifth field. The file is outside input:
// one that is missing, unreadable or larger than kMaxFileSize leaves the dictionary empty, and
// a line that does not fit gives no name. Used on the main thread only.
class cKWPropertyNameDictionary
{
public:
    // Far above any real dictionary; a larger file is refused rather than read into memory.
    static constexpr Uint32 kMaxFileSize = 16 * 1024 * 1024;

    cKWPropertyNameDictionary() = default;
    cKWPropertyNameDictionary(const cKWPropertyNameDictionary&) = delete;
    cKWPropertyNameDictionary& operator=(const cKWPropertyNameDictionary&) = delete;

    // The file Load reads; empty until set. Emptying it drops the names, as no path means none.
    void SetPath(const cPXString& path);
    const cPXString& GetPath() const { return mPath; }

    // Replaces the descriptions with those of the file at the path. Nothing changes when the
    // path is empty; false when the file could not be taken (the dictionary is then empty).
    bool Load();

    // The name of the id; false when it has none.
    bool GetName(Uint32 id, std::string& out) const;

private:
    std::unordered_map<Uint32, std::string> mDescriptions;
    cPXString mPath;
};
