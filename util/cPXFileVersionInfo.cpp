#include "util/cPXFileVersionInfo.h"

#include "util/PXFileSystem.h"

cPXFileVersionInfo::cPXFileVersionInfo()
{
    PXGetModuleFileName(mModulePath);
}

void cPXFileVersionInfo::Load()
{
    if (!mBlock)
        mBlock = &gPXModuleVersion;
}

Uint32 cPXFileVersionInfo::GetVersionPart(Uint32 index)
{
    Load();
    if (!mBlock || index > 3)
        return 0xFFFFFFFFu;
    return mBlock->parts[index];
}

bool cPXFileVersionInfo::GetModulePath(cIKWString& out) const
{
    out.Copy(mModulePath);
    return true;
}

bool cPXFileVersionInfo::_GetString(const char* sPXModuleVersion::*field, cIKWString& out)
{
    Load();
    if (!mBlock)
        return false;
    const char* text = mBlock->*field;
    out.FromChar(text);
    return text != nullptr;
}

bool cPXFileVersionInfo::GetFileDescription(cIKWString& out)
{
    return _GetString(&sPXModuleVersion::fileDescription, out);
}

bool cPXFileVersionInfo::GetFileVersion(cIKWString& out)
{
    return _GetString(&sPXModuleVersion::fileVersion, out);
}

bool cPXFileVersionInfo::GetDebugVersion(cIKWString& out)
{
    return _GetString(&sPXModuleVersion::debugVersion, out);
}
