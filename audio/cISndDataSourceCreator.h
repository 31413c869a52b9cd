#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kSndDataSourceCreatorIID = 0x9b75709e;
constexpr Uint32 kSndResourceDataSourceCreatorClassID = 0xdc1f73d6;

// Makes data sources for sound ids; registered with the data-source manager under a key.
class cISndDataSourceCreator : public cIKWUnknown
{
public:
    // a and b are passed on by the manager and not read here.
    virtual bool CreateDataSource(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) = 0;
    // Drops the group `previous` when listed, then appends the number written in the text.
    virtual bool AddGroup(Uint32 previous, const cIKWString& text) = 0;
    virtual void RemoveGroup(Uint32 group) = 0;
};
