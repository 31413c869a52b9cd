/*
 * Turns an id argument from a script, given as text or as a number, into a 32-bit value.
 */
#include "automata/VYRAutomataScriptIds.h"

#include "script/VYRLuaExtensionObjects.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cctype>

Uint32 ParseScriptId(const cKWVariant& value)
{
    if (value.GetType() == cKWVariant::kTypeString)
    {
        cPXString text;
        value.GetString(text);
        const char* c = text.c_str();
        if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X'))
            c += 2;
        Uint32 id = 0;
        // A ninth digit would shift the first ones out of the word.
        for (int digits = 0; digits < 8 && std::isxdigit(static_cast<unsigned char>(*c));
             ++digits, ++c)
        {
            const int d = std::isdigit(static_cast<unsigned char>(*c))
                              ? *c - '0'
                              : std::tolower(static_cast<unsigned char>(*c)) - 'a' + 10;
            // Each digit moves the earlier ones up four bits: "0x1F" gives 1, then 1 << 4 | 15 =
            // 31.
            id = id << 4 | static_cast<Uint32>(d);
        }
        return id;
    }
    Sint64 number = 0;
    // The cast keeps the low 32 bits, so -1 becomes 0xffffffff.
    return VYRLuaValueToSint64(value, number) ? static_cast<Uint32>(number) : 0;
}
