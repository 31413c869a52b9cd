#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWString;

// The game's folders, each ending with '/'. The data folder's text is also what the
// "%DataDirectory%" placeholder of configuration paths stands for.
class cIKWFileSystemService : public cIKWUnknown
{
public:
    // The folder of the running program.
    virtual bool GetProgramDirectory(cIKWString& out) = 0;
    virtual bool GetDataDirectory(cIKWString& out) = 0;
    virtual bool GetPlugInDirectory(cIKWString& out) = 0;
    // The folders on the installation media; the hard-disk folders when there is none.
    virtual bool GetMediaProgramDirectory(cIKWString& out) = 0;
    virtual bool GetMediaDataDirectory(cIKWString& out) = 0;
};
