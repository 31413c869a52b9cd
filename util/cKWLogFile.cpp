#include "util/cKWLogFile.h"

bool cKWLogFile::Open(Uint32 access, Uint32 creation, Uint32 share)
{
    if (!cPXTextFile::Open(access, creation, share))
        return false;
    const bool kept = creation == kPXFileOpenExisting || creation == kPXFileOpenAlways;
    if ((access & kPXFileAccessRead) != 0 || !kept)
        return true;
    // Written alone, the file's mark is read through a reader of its own.
    cPXString path;
    GetPath(path);
    cPXTextFile reader(path);
    if (reader.Open() && reader.IsUTF16())
        _SetUTF16(reader.IsBigEndian());
    return true;
}
