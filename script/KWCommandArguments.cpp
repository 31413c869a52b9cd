/*
 * Collects argument positions from a token list and turns single tokens into enumeration values,
 * colours and vectors. GetSwitchArguments marks the switch it finds, so once a command has asked
 * for its switches, HasUnconsumedSwitch and GetUnconsumedSwitches can report the rest. The
 * collected lists hold positions, not text, so they fit only the token list they were made from,
 * in its present order.
 */
#include "script/KWCommandArguments.h"

#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"

#include <cstring>

namespace
{

// Reads the token's components as reals into out; answers how many there were, at most
// maximum, else throws the message.
Uint32 _ReadComponents(float* out, const cPXString& token, Uint32 maximum, const char* tooMany)
{
    cKWTokenList parts;
    const Uint32 count = Tokenize(parts, token);
    // This test comes before the loop because values has room for 4 floats; maximum must therefore
    // not exceed 4.
    if (count > maximum)
        throw cParseError("%s", tooMany);
    float values[4] = {};
    for (Uint32 i = 0; i < count; ++i)
        values[i] = static_cast<float>(ParseRealArgument(parts[i]));
    // Only the components present are copied, so whatever the caller preset in out stands for the
    // missing ones.
    std::memcpy(out, values, count * sizeof(float));
    return count;
}

const sKWEnumEntry* _Find(const sKWEnumEntry* table, auto matches)
{
    // A null table counts as an empty one, so callers can pass an absent second table without a
    // test.
    for (; table && table->name; ++table)
        if (matches(*table))
            return table;
    return nullptr;
}

} // namespace

void GetPositionalArguments(cKWArgumentList& out, const cKWTokenList& tokens, Uint32 minimum)
{
    out.clear();
    // For the tokens "cmd a b -x c" this collects 1 and 2 and stops at "-x".
    for (Uint32 i = 1; i < tokens.size() && !KWIsSwitchToken(tokens[i]); ++i)
        out.push_back(i);
    if (out.size() < minimum)
        throw cParseError("Expecting at least %u arguments", minimum);
}

bool GetSwitchArguments(cKWArgumentList& out, cKWTokenList& tokens, const char* name,
                        Uint32 minimum)
{
    out.clear();
    const size_t length = std::strlen(name);
    Uint32 at = 0;
    // The length test comes first, so an empty token is never indexed. The whole name must match:
    // "x" finds "-x" but not "-xy".
    while (at < tokens.size() && !(tokens[at].size() == length + 1 && tokens[at][0] == '-' &&
                                   tokens[at].view().substr(1) == name))
        ++at;
    if (at == tokens.size())
        return false;
    // The mark is set before the minimum is checked, so the switch stays consumed even when that
    // check throws. A further call with the same name finds the next occurrence. For "cmd -x 1 2
    // -y 3" and the name "x", the list becomes 2 and 3.
    tokens[at][0] = '+';
    for (Uint32 i = at + 1; i < tokens.size() && !KWIsSwitchToken(tokens[i]); ++i)
        out.push_back(i);
    if (out.size() < minimum)
        throw cParseError("Expecting at least %u arguments for -%s", minimum, name);
    return true;
}

bool HasUnconsumedSwitch(const cKWTokenList& tokens)
{
    for (Uint32 i = 1; i < tokens.size(); ++i)
        if (KWIsUnconsumedSwitch(tokens[i]))
            return true;
    return false;
}

bool GetUnconsumedSwitches(cKWArgumentList& out, const cKWTokenList& tokens)
{
    out.clear();
    for (Uint32 i = 1; i < tokens.size(); ++i)
        if (KWIsUnconsumedSwitch(tokens[i]))
            out.push_back(i);
    return !out.empty();
}

Uint32 ParseEnumArgument(const cPXString& token, const sKWEnumEntry* table,
                         const sKWEnumEntry* second)
{
    const auto named = [&token](const sKWEnumEntry& entry) { return token.IsEqual(entry.name); };
    const sKWEnumEntry* found = _Find(table, named);
    if (!found)
        found = _Find(second, named);
    if (!found)
        throw cParseError(cParseError::kUnknownEnum, "Unknown enum '%s'", token.ToChar());
    return found->value;
}

const char* GetEnumName(Uint32 value, const sKWEnumEntry* table, const sKWEnumEntry* second)
{
    const auto valued = [value](const sKWEnumEntry& entry) { return entry.value == value; };
    const sKWEnumEntry* found = _Find(table, valued);
    if (!found)
        found = _Find(second, valued);
    return found ? found->name : nullptr;
}

void ParseColorRGBArgument(float out[3], const cPXString& token)
{
    constexpr const char* kWrongCount = "Wrong number of color components";
    float values[3];
    // _ReadComponents refuses only too many components, so too few are caught here.
    if (_ReadComponents(values, token, 3, kWrongCount) != 3)
        throw cParseError("%s", kWrongCount);
    // Parsing goes into a local array first, so a throw leaves the caller's colour unchanged.
    std::memcpy(out, values, sizeof(values));
}

void ParseColorRGBAArgument(float out[4], const cPXString& token)
{
    constexpr const char* kWrongCount = "Wrong number of color components";
    // The preset alpha survives a token of three components: "1 0.5 0" gives 1, 0.5, 0, 1.
    float values[4] = {0, 0, 0, 1};
    if (_ReadComponents(values, token, 4, kWrongCount) < 3)
        throw cParseError("%s", kWrongCount);
    std::memcpy(out, values, sizeof(values));
}

void ParseVector2Argument(float out[2], const cPXString& token)
{
    // The zeros stand for missing components, so a token holding only 5 gives 5, 0.
    float values[2] = {};
    _ReadComponents(values, token, 2, "Too many components for a Vector2");
    std::memcpy(out, values, sizeof(values));
}

void ParseVector3Argument(float out[3], const cPXString& token)
{
    float values[3] = {};
    _ReadComponents(values, token, 3, "Too many components for a Vector3");
    std::memcpy(out, values, sizeof(values));
}

void SplitFirstField(cPXString& field, cPXString& text, const char* separator)
{
    const Sint32 at = separator && *separator ? text.Find(separator, 0) : -1;
    if (at < 0)
    {
        field = text;
        text.Clear();
        return;
    }
    // The rest is taken before text is overwritten. With the separator ",", "a,b,c" splits at
    // position 1 into the field "a" and the text "b,c", so repeated calls walk through the fields.
    cPXString rest = text.Mid(static_cast<Uint32>(at) + 1);
    field = text.Left(static_cast<Uint32>(at));
    text = std::move(rest);
}
