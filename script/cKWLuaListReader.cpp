/*
 * Reads fields from a global Lua table, or from one entry of it, by keeping that table on the Lua
 * stack from opening to closing. Each read pushes one field above the table, converts it and pops
 * it again, so the table's index holds from one read to the next. While nothing is open the reads
 * answer zero, an empty string or false.
 */
#include "script/cKWLuaListReader.h"

#include "script/KWScriptNumbers.h"
#include "script/cIKWLuaState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kLuaTypeNumber = 3;
constexpr int kLuaTypeString = 4;
} // namespace

bool cKWLuaListReader::Open(const char* listName, Uint32 entry)
{
    Close();
    if (!mpState || !listName)
        return false;
    mTop = mpState->GetTop();
    mpState->GetGlobal(listName);
    // The length is held at 0 or above before the cast, as a negative one would become a huge
    // unsigned bound.
    if (!mpState->IsTable(-1) || entry > static_cast<Uint32>(std::max(0, mpState->GetN(-1))))
    {
        mpState->SetTop(mTop);
        return false;
    }
    if (entry > 0)
    {
        mpState->RawGetI(-1, static_cast<int>(entry));
        if (!mpState->IsTable(-1))
        {
            mpState->SetTop(mTop);
            return false;
        }
    }
    // With entry 0 this is the list itself, otherwise the entry lying above the list.
    mTableIndex = mpState->GetTop();
    mEntry = entry;
    mbOpen = true;
    return true;
}

bool cKWLuaListReader::OpenTable(const char* globalName)
{
    Close();
    if (!mpState || !globalName)
        return false;
    mTop = mpState->GetTop();
    mpState->GetGlobal(globalName);
    if (!mpState->IsTable(-1))
    {
        mpState->SetTop(mTop);
        return false;
    }
    mTableIndex = mpState->GetTop();
    mEntry = 0;
    mbOpen = true;
    return true;
}

void cKWLuaListReader::Close()
{
    if (!mbOpen)
        return;
    mpState->SetTop(mTop);
    mbOpen = false;
}

bool cKWLuaListReader::_PushField(const char* key) const
{
    if (!mbOpen || !key)
        return false;
    mpState->PushString(key);
    mpState->GetTable(mTableIndex);
    return true;
}

double cKWLuaListReader::GetNumber(const char* key) const
{
    if (!_PushField(key))
        return 0.0;
    const double value = mpState->IsNumber(-1) ? mpState->ToNumber(-1) : 0.0;
    mpState->Pop(1);
    return value;
}

Sint32 cKWLuaListReader::GetInt(const char* key) const
{
    // A field of 4294967295 gives -1 here, but 2147483647 through GetClampedInt.
    return static_cast<Sint32>(GetUint(key));
}

Uint32 cKWLuaListReader::GetUint(const char* key) const
{
    return KWTruncateToLow32(GetNumber(key));
}

Sint32 cKWLuaListReader::GetClampedInt(const char* key) const
{
    return ClampToInt(GetNumber(key));
}

Sint32 cKWLuaListReader::ClampToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it, as it
    // is for numbers out of range.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    if (value <= static_cast<double>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

cPXString cKWLuaListReader::GetString(const char* key) const
{
    cPXString out;
    if (!_PushField(key))
        return out;
    if (mpState->IsString(-1))
    {
        // The length goes along because a Lua string may contain zero bytes.
        if (const char* text = mpState->ToString(-1))
            out.FromChar(text, static_cast<Uint32>(mpState->StrLen(-1)));
    }
    mpState->Pop(1);
    return out;
}

bool cKWLuaListReader::HasNumberOrStringField(const char* key) const
{
    if (!_PushField(key))
        return false;
    const int type = mpState->Type(-1);
    mpState->Pop(1);
    return type == kLuaTypeNumber || type == kLuaTypeString;
}
