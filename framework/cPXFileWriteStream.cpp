/*
 * Opens the file in the constructor and hands it the encoded bytes; a failed open sets mbFailed,
 * so _Put refuses every later write.
 */
#include "framework/cPXFileWriteStream.h"

#include "framework/KWLog.h"

#include <cstring>

cPXFileWriteStream::cPXFileWriteStream(const cPXString& path, bool, bool swapBytes,
                                       bool flushEachWrite, bool append)
    : mFile(path), mbFlushEachWrite(flushEachWrite)
{
    SetSwapBytes(swapBytes);
    const Uint32 creation = append ? kPXFileOpenAlways : kPXFileCreateAlways;
    // Appending needs the seek before the first write, so a failed seek counts as a failed open.
    if (!mFile.Open(kPXFileAccessWrite, creation, kPXFileShareRead) ||
        (append && mFile.SeekToEnd() == kPXFileInvalidPosition))
    {
        KWLogError("Error: cPXFileWriteStream::cPXFileWriteStream : Cannot open '%s' (%08x)\n",
                   path.ToChar(), mFile.GetLastError());
        // After a failed seek the file is still open; closing it makes IsOpen answer false.
        mFile.Close();
        mbFailed = true;
    }
}

bool cPXFileWriteStream::Flush()
{
    return mFile.IsOpen() && mFile.Flush();
}

bool cPXFileWriteStream::WriteChars(const char* text)
{
    return text && _Put(text, static_cast<Uint32>(std::strlen(text)));
}

bool cPXFileWriteStream::WriteBytes(const void* data, Uint32 size)
{
    if (!mFile.WriteExact(data, size))
        return false;
    // A failed flush counts as a refused write, which makes _Put fail the stream.
    return !mbFlushEachWrite || mFile.Flush();
}
