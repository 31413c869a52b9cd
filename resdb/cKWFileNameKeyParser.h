#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWString;

// The base of the audio code's file-name parsers. Names give no keys here: MakeKey refuses every
// name, so IsKeyName does too; a deriving parser that knows its names supplies its own MakeKey.
class cKWFileNameKeyParser : public cIKWUnknown
{
public:
    bool IsKeyName(const cIKWString& name);
    virtual bool MakeKey(const cIKWString& name, cKWPersistResourceKey& out);
    virtual void SetValue(Uint32 value) { mValue = value; }
    virtual ~cKWFileNameKeyParser() = default;

protected:
    bool mbHexPrefix = true;
    bool mbHexSuffix = false;
    Uint32 mValue = 0;
};
