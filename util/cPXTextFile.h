#pragma once

#include "util/cPXFile.h"

// A file read and written by lines. It opens through the buffered file; when the first two bytes
// of a file opened for reading are a byte-order mark, its lines are UTF-16 in that byte order
// and are read and written as such, the text on this side always UTF-8. Other files are bytes.
class cPXTextFile : public cPXFile
{
public:
    cPXTextFile() = default;
    explicit cPXTextFile(const cPXString& path);

    using cPXFile::Open;
    bool Open(Uint32 access, Uint32 creation, Uint32 share) override;
    // The path (or the one given at construction) for reading an existing file.
    bool Open(const cPXString& path);
    bool Open();

    // The next line without its line feed and the carriage returns before it; false at the end
    // of the file.
    bool ReadLine(cIKWString& line);
    // The text followed by a carriage return and a line feed.
    bool WriteLine(const char* text, Uint32 length);

    bool IsUTF16() const { return mUTF16; }
    bool IsBigEndian() const { return mBigEndian; }

protected:
    void _SetUTF16(bool bigEndian)
    {
        mUTF16 = true;
        mBigEndian = bigEndian;
    }

private:
    bool _ReadUnit(Uint32& unit);
    bool _WriteUnits(const std::u16string& units);

    bool mUTF16 = false;
    bool mBigEndian = false;
};
