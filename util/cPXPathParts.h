#pragma once

#include "util/cPXString.h"

// Part masks for GetPart, joined in this order.
constexpr Uint32 kPXPathPartDrive = 1;
constexpr Uint32 kPXPathPartDirectory = 2;
constexpr Uint32 kPXPathPartName = 4;
constexpr Uint32 kPXPathPartExtension = 8;

// A path split into drive (always empty here), folder (with its trailing separator, empty for a
// bare name), name and extension (from the name's last '.'). The extension is handed out with a
// leading '.' whenever it is not empty, also one set without it.
class cPXPathParts
{
public:
    cPXPathParts() = default;
    explicit cPXPathParts(const cPXString& path);

    void GetPart(cIKWString& out, Uint32 mask) const;
    const cPXString& GetDrive() const { return mDrive; }
    const cPXString& GetDirectory() const { return mDirectory; }
    cPXString GetDriveAndDirectory() const;
    const cPXString& GetName() const { return mName; }
    cPXString GetExtension() const;
    cPXString GetNameAndExtension() const;
    cPXString GetFullPath() const;

    // A length of 0 takes the zero-terminated text.
    void SetName(const char* text, Uint32 length = 0);
    void SetExtension(const char* text, Uint32 length = 0);

private:
    cPXString mDrive;
    cPXString mDirectory;
    cPXString mName;
    cPXString mExtension;
};
