#pragma once

#include "util/cPXTextFile.h"

// The text file of the configuration log. Opened even for writing alone, an existing file that
// begins with a byte-order mark is written in UTF-16 in that byte order, so that lines added to
// it match it; a file it creates has no mark and takes bytes.
class cKWLogFile : public cPXTextFile
{
public:
    using cPXFile::SetPath;
    using cPXTextFile::Open;
    bool Open(Uint32 access, Uint32 creation, Uint32 share) override;
};
