#include "advisors/tutorial/VYRTutorialNumbers.h"

#include "script/cIKWLuaState.h"

#include <lua.h>

#include <cmath>
#include <limits>

Sint32 VYRTutorialToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    if (value >= static_cast<double>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    return static_cast<Sint32>(value);
}

Uint32 VYRTutorialToUint(double value)
{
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
