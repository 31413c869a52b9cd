#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kSndFileDataSourceCreatorIID = 0xfceff549;

// Makes a data source for a file on disk.
class cISndFileDataSourceCreator : public cIKWUnknown
{
public:
    virtual bool CreateDataSource(const cIKWString& path, Uint32 iid, void** out) = 0;
};
