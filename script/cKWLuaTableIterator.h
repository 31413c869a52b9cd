#pragma once

#include "util/cPXString.h"

class cIKWLuaState;

// Walks the pairs of a table: after First or Next answer true, the key and the value are on the
// stack; Next pops the value.
class cKWLuaTableIterator
{
public:
    cKWLuaTableIterator(cIKWLuaState* state, int index);
    // The table of a global, left on the stack; no table ends the walk at once.
    cKWLuaTableIterator(cIKWLuaState* state, const char* globalName);

    bool First();
    bool Next();
    bool IsAtEnd() const { return mbEnd; }
    int GetTableIndex() const { return mTableIndex; }

private:
    cIKWLuaState* mpState;
    cPXString mGlobalName;
    int mTableIndex = -1;
    bool mbEnd = false;
};
