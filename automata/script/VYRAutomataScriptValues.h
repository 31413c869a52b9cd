#pragma once

// How the automata script system turns the configuration script's Lua values into its records.
// The readers push and pop, so table positions are made absolute first; every conversion of a
// number is defined for NaN, infinities and values out of range.

#include "script/cIKWLuaState.h"
#include "util/PXNumbers.h"
#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <lua.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <vector>

// Restores the stack on every way out of a reader.
class cVYRScriptStackGuard
{
public:
    explicit cVYRScriptStackGuard(cIKWLuaState& state) : mState(state), mTop(state.GetTop()) {}
    ~cVYRScriptStackGuard() { mState.SetTop(mTop); }
    int Top() const { return mTop; }
    cVYRScriptStackGuard(const cVYRScriptStackGuard&) = delete;
    cVYRScriptStackGuard& operator=(const cVYRScriptStackGuard&) = delete;

private:
    cIKWLuaState& mState;
    int mTop;
};

inline int VYRScriptAbsoluteIndex(cIKWLuaState& state, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? state.GetTop() + index + 1 : index;
}

// The absolute index of the table there, 0 when the value is no table: indexing anything else
// would raise a script error outside any protected call.
inline int VYRScriptTableIndex(cIKWLuaState& state, int index)
{
    if (index == 0)
        return 0;
    index = VYRScriptAbsoluteIndex(state, index);
    return state.IsTable(index) ? index : 0;
}

inline int VYRScriptIndexTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Pushes the table's value of the key; a metamethod that raises an error gives nil, as an error
// outside a protected call would end the program.
inline void VYRScriptGet(cIKWLuaState& state, const char* key, int table)
{
    table = VYRScriptAbsoluteIndex(state, table);
    state.PushCClosure(VYRScriptIndexTable, 0);
    state.PushValue(table);
    state.PushString(key);
    if (state.PCall(2, 1, 0, true) != 0)
        state.PushNil();
}

// True with the value pushed when it is not nil; nothing is left pushed otherwise.
inline bool VYRScriptField(cIKWLuaState& state, const char* key, int table)
{
    VYRScriptGet(state, key, table);
    if (!state.IsNil(-1))
        return true;
    state.Pop(1);
    return false;
}

// A global, read as a field of the global table (whose metatable may reject unknown names).
inline void VYRScriptGlobal(cIKWLuaState& state, const char* name)
{
    state.PushGlobals();
    VYRScriptGet(state, name, -1);
    state.Remove(-2);
}

// Only the boolean true sets a key.
inline bool VYRScriptIsTrue(cIKWLuaState& state, const char* key, int table)
{
    VYRScriptGet(state, key, table);
    const bool set = state.IsBoolean(-1) && state.ToBoolean(-1);
    state.Pop(1);
    return set;
}

// Saturating conversions: NaN gives 0, values beyond the range its nearest end.
inline Sint32 VYRScriptToSint32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    if (value >= static_cast<double>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    return static_cast<Sint32>(value);
}

inline Uint32 VYRScriptToUint32(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<Uint32>::max()))
        return std::numeric_limits<Uint32>::max();
    return static_cast<Uint32>(value);
}

// Rounded to the nearest integer first, halves to even.
inline Sint32 VYRScriptRoundToSint32(double value)
{
    return VYRScriptToSint32(std::nearbyint(value));
}

// A NaN would break the orderings built on these values.
inline Float32 VYRScriptToFloat32(double value)
{
    if (std::isnan(value))
        return 0.0f;
    const double largest = std::numeric_limits<Float32>::max();
    if (value > largest)
        return std::numeric_limits<Float32>::max();
    if (value < -largest)
        return -std::numeric_limits<Float32>::max();
    return static_cast<Float32>(value);
}

// The value's text: a string, or a number in decimal. Read from a copy, so a key met during a
// traversal stays a number. False for values without a text form.
inline bool VYRScriptText(cIKWLuaState& state, int index, cPXString& out)
{
    const int type = state.Type(index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return false;
    state.PushValue(index);
    const char* text = state.ToString(-1);
    out = cPXString(text ? text : "");
    state.Pop(1);
    return true;
}

// The element as text read as hexadecimal; numbers give their decimal text, so 10 means 0x10.
// Values without a text form give 0.
inline Uint32 VYRScriptHexText(cIKWLuaState& state, int index)
{
    cPXString text;
    return VYRScriptText(state, index, text) ? PXHexToUint32(text.c_str()) : 0;
}

// An id: a number as it is, a string read as hexadecimal, anything else 0.
inline Uint32 VYRScriptId(cIKWLuaState& state, int index)
{
    const int type = state.Type(index);
    if (type == LUA_TNUMBER)
        return VYRScriptToUint32(state.ToNumber(index));
    if (type == LUA_TSTRING)
    {
        const char* text = state.ToString(index);
        return text ? PXHexToUint32(text) : 0;
    }
    return 0;
}

// The table's getn, no more than the table can hold: getn is a global the script may replace,
// and the lists below take an element for every index up to it.
inline int VYRScriptLength(cIKWLuaState& state, int index)
{
    index = VYRScriptAbsoluteIndex(state, index);
    const int length = state.GetN(index);
    if (length <= 0)
        return 0;
    // Its border and its entries, counted no further than needed.
    size_t bound = state.StrLen(index);
    const int top = state.GetTop();
    state.PushNil();
    while (bound < static_cast<size_t>(length) && state.Next(index) != 0)
    {
        ++bound;
        state.Pop(1);
    }
    state.SetTop(top);
    return static_cast<int>(std::min(bound, static_cast<size_t>(length)));
}

// The value at the top: a table from 1 to its length (holes give the convert of nil), anything
// else one element.
template <typename tValue, typename tConvert>
std::list<tValue> VYRScriptList(cIKWLuaState& state, tConvert convert)
{
    std::list<tValue> values;
    const int index = state.GetTop();
    if (!state.IsTable(index))
    {
        values.push_back(convert(index));
        return values;
    }
    const int count = VYRScriptLength(state, index);
    for (int i = 1; i <= count; ++i)
    {
        state.RawGetI(index, i);
        values.push_back(convert(state.GetTop()));
        state.Pop(1);
    }
    return values;
}

inline std::list<Uint32> VYRScriptIntList(cIKWLuaState& state)
{
    return VYRScriptList<Uint32>(state,
                                 [&state](int i) { return state.IsNil(i) ? 0u : state.ToUint(i); });
}

inline std::list<Uint32> VYRScriptHexList(cIKWLuaState& state)
{
    return VYRScriptList<Uint32>(state, [&state](int i) { return VYRScriptHexText(state, i); });
}

inline std::list<Float32> VYRScriptNumberList(cIKWLuaState& state)
{
    return VYRScriptList<Float32>(
        state,
        [&state](int i) { return state.IsNil(i) ? 0.0f : VYRScriptToFloat32(state.ToNumber(i)); });
}

// Names of a list key: the texts of a table's elements in order (elements without one are
// skipped); where single is allowed, a value that is no table is a list of its own text.
inline std::vector<cPXString> VYRScriptNameList(cIKWLuaState& state, bool singleAllowed)
{
    std::vector<cPXString> names;
    const int index = state.GetTop();
    cPXString name;
    if (!state.IsTable(index))
    {
        if (singleAllowed && VYRScriptText(state, index, name))
            names.push_back(name);
        return names;
    }
    const int count = VYRScriptLength(state, index);
    for (int i = 1; i <= count; ++i)
    {
        state.RawGetI(index, i);
        if (VYRScriptText(state, -1, name))
            names.push_back(name);
        state.Pop(1);
    }
    return names;
}
