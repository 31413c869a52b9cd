#pragma once

#include "framework/cKWWriteStreamBase.h"
#include "util/cPXFile.h"

// A write stream into a file, truncated when opened unless appending. A text written with
// WriteChars goes as its bytes alone, without length or terminator. Text and binary files are
// the same bytes on this system, so the binary choice changes nothing. A file that could not be
// opened fails the stream: every write answers false. Destroying the stream writes what is
// buffered and closes the file.
class cPXFileWriteStream : public cKWWriteStreamBase
{
public:
    cPXFileWriteStream(const cPXString& path, bool binary, bool swapBytes, bool flushEachWrite,
                       bool append);

    bool IsOpen() const { return mFile.IsOpen(); }

    bool Flush() override;
    bool WriteChars(const char* text) override;
    bool WriteBytes(const void* data, Uint32 size) override;

private:
    cPXFile mFile;
    const bool mbFlushEachWrite;
};
