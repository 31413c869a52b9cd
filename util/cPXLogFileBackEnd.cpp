/*
 * Opens the file in the constructor and writes texts to it under mLock, so a text and its optional
 * flush are not split by another thread. A failed open raises no error here; later WriteText and
 * Flush calls return false instead.
 */
#include "util/cPXLogFileBackEnd.h"

cPXLogFileBackEnd::cPXLogFileBackEnd(const cPXString& path, bool create, bool buffered,
                                     bool flushEachWrite, bool append)
    : mFile(path), mbFlushEachWrite(flushEachWrite)
{
    Uint32 creation;
    if (append)
        creation = create ? kPXFileOpenAlways : kPXFileOpenExisting;
    else
        creation = create ? kPXFileCreateAlways : kPXFileTruncateExisting;
    mFile.SetBufferSizes(0, buffered ? -1 : 0);
    // Both append modes keep the old contents, so the position must move to the end before the
    // first text.
    if (mFile.Open(kPXFileAccessWrite, creation, kPXFileShareRead) && append)
        mFile.SeekToEnd();
}

bool cPXLogFileBackEnd::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLogBackEndIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWLogBackEnd*>(this);
    AddRef();
    return true;
}

Uint32 cPXLogFileBackEnd::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXLogFileBackEnd::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cPXLogFileBackEnd::WriteText(const char* text, Uint32 length)
{
    cPXCriticalSectionLock lock(mLock);
    if (!mFile.IsOpen() || !mFile.WriteExact(text, length))
        return false;
    // With flushing on, false can also mean that the text was written but the flush failed.
    return !mbFlushEachWrite || mFile.Flush();
}

bool cPXLogFileBackEnd::Flush()
{
    cPXCriticalSectionLock lock(mLock);
    return mFile.IsOpen() && mFile.Flush();
}
