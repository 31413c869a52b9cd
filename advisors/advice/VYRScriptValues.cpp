/*
 * Turns untrusted script values into ones the advice records can hold, and checks texts before
 * they serve as printf formats.
 */
#include "advisors/advice/VYRScriptValues.h"

#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"

#include <cmath>
#include <limits>
#include <string_view>

// The index must be absolute because the pushed key shifts negative ones. The stack is left as it
// was.
double VYRScriptNumberField(cIKWLuaState* lua, const char* key, int table)
{
    lua->PushString(key);
    lua->GetTable(table);
    const double value = lua->IsNumber(-1) ? lua->ToNumber(-1) : 0.0;
    lua->Pop(1);
    return value;
}

Float32 VYRScriptToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<Float32>::max();
    if (std::isnan(value))
        return 0.0f;
    if (value >= kMax)
        return std::numeric_limits<Float32>::max();
    if (value <= -kMax)
        return -std::numeric_limits<Float32>::max();
    return static_cast<Float32>(value);
}

// Values past 16 bits wrap instead of saturating: 65541 gives 5, 40000 gives -25536.
Sint16 VYRScriptToCell(double value)
{
    const Uint32 bits = static_cast<Uint32>(cKWLuaListReader::ClampToInt(value));
    return static_cast<Sint16>(static_cast<Uint16>(bits & 0xffffu));
}

// "%d%%" and "%05d" pass. "%s", "%ld" and "%*d" fail, as does "%d of %d" with its two conversions.
bool VYRIsSingleIntFormat(const char* format)
{
    int conversions = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::string_view("-+ #0").find(*p) != std::string_view::npos)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.')
            for (++p; *p >= '0' && *p <= '9'; ++p)
            {
            }
        // A "%" at the very end stops here, before the loop could step past the terminator.
        if (!*p || std::string_view("diouxX").find(*p) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions <= 1;
}
