/*
 * Holds the conversions and type checks for reading script values, strictly by Lua type.
 */
#include "advisors/tutorial/VYRTutorialNumbers.h"

#include "script/cIKWLuaState.h"
#include "util/cPXString.h"

#include <lua.h>

#include <cmath>
#include <limits>

Uint32 VYRTutorialToUint(double value)
{
    // Checked first because casting NaN or an out-of-range double to an integer is undefined.
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<Uint32>::max()))
        return std::numeric_limits<Uint32>::max();
    return static_cast<Uint32>(value);
}

bool VYRTutorialIsString(cIKWLuaState* state, int index)
{
    return state->Type(index) == LUA_TSTRING;
}

bool VYRTutorialIsNumber(cIKWLuaState* state, int index)
{
    return state->Type(index) == LUA_TNUMBER;
}

bool VYRTutorialStringField(cIKWLuaState* state, int table, const char* key, cPXString& out)
{
    state->PushString(key);
    // The key now lies on top of the stack, so the table index must be absolute, not counted from
    // the top.
    state->GetTable(table);
    const bool found = VYRTutorialIsString(state, -1);
    if (found)
        out = cPXString(state->ToString(-1));
    state->Pop(1);
    return found;
}
