/*
 * Sends each text to stderr and flushes it at once, keeping no lock or buffer of its own.
 */
#include "util/cPXLogStdErrBackEnd.h"

#include <cstdio>

bool cPXLogStdErrBackEnd::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLogBackEndIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWLogBackEnd*>(this);
    AddRef();
    return true;
}

Uint32 cPXLogStdErrBackEnd::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXLogStdErrBackEnd::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

// A short write returns false without reaching the flush. A length of 0 writes nothing but still
// flushes, and succeeds if that does.
bool cPXLogStdErrBackEnd::WriteText(const char* text, Uint32 length)
{
    // One call, so that texts of several threads never interleave.
    return std::fwrite(text, 1, length, stderr) == length && std::fflush(stderr) == 0;
}

bool cPXLogStdErrBackEnd::Flush()
{
    return std::fflush(stderr) == 0;
}
