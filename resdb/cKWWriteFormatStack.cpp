/*
 * Push always succeeds, while Pop refuses to remove the last remaining entry.
 */
#include "resdb/cKWWriteFormatStack.h"

bool cKWWriteFormatStack::Push(Uint32 format)
{
    mFormats.push_back(format);
    return true;
}

bool cKWWriteFormatStack::Pop()
{
    if (mFormats.size() < 2)
        return false;
    mFormats.pop_back();
    return true;
}
