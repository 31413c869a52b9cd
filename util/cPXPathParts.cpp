/*
 * Splits a path once, in the constructor, and joins chosen parts again on request. The combined
 * getters all go through GetPart, which takes the extension from GetExtension, so the dot is added
 * on the way out and mExtension may be stored with or without it.
 */
#include "util/cPXPathParts.h"

#include "util/PXPath.h"

namespace
{

cPXString _Text(const char* text, Uint32 length)
{
    // Since 0 turns into -1, a length of 0 cannot clear a part; an empty string does that.
    return cPXString(text, length == 0 ? -1 : static_cast<Sint32>(length));
}

} // namespace

cPXPathParts::cPXPathParts(const cPXString& path)
{
    PXSplitPathParts(path, mDrive, mDirectory, mName, mExtension);
}

void cPXPathParts::GetPart(cIKWString& out, Uint32 mask) const
{
    cPXString result;
    if ((mask & kPXPathPartDrive) != 0)
        result.Append(mDrive);
    if ((mask & kPXPathPartDirectory) != 0)
        result.Append(mDirectory);
    if ((mask & kPXPathPartName) != 0)
        result.Append(mName);
    if ((mask & kPXPathPartExtension) != 0)
        result.Append(GetExtension());
    out.Copy(result);
}

cPXString cPXPathParts::GetDriveAndDirectory() const
{
    cPXString result;
    GetPart(result, kPXPathPartDrive | kPXPathPartDirectory);
    return result;
}

cPXString cPXPathParts::GetExtension() const
{
    // Both "txt" and ".txt" come out as ".txt", while an empty extension stays empty so that a
    // bare name gains no trailing dot.
    if (mExtension.IsEmpty() || mExtension[0] == '.')
        return mExtension;
    return cPXString(".") + mExtension;
}

cPXString cPXPathParts::GetNameAndExtension() const
{
    cPXString result;
    GetPart(result, kPXPathPartName | kPXPathPartExtension);
    return result;
}

cPXString cPXPathParts::GetFullPath() const
{
    cPXString result;
    GetPart(result,
            kPXPathPartDrive | kPXPathPartDirectory | kPXPathPartName | kPXPathPartExtension);
    return result;
}

void cPXPathParts::SetName(const char* text, Uint32 length)
{
    mName = _Text(text, length);
}

void cPXPathParts::SetExtension(const char* text, Uint32 length)
{
    mExtension = _Text(text, length);
}
