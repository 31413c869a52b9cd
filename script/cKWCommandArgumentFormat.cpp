/*
 * Turns a command's argument declaration into a list of forms and tests the values on a Lua stack
 * against them. Parse splits the text at semicolons and keeps the result only when every form is
 * well made. Check tries the forms in order, asks _Unsuited about the values until one is refused,
 * and succeeds with the first form that fits throughout. When none fits it only composes the
 * message; raising the error is left to the caller.
 */
#include "script/cKWCommandArgumentFormat.h"

#include <lua.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{

struct sKindName
{
    const char* name;
    Uint32 kind;
};

std::string_view _Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string _Number(lua_Number value)
{
    // The longest results, such as -1.2345678901234e-308, take 21 characters, so the buffer has
    // room to spare.
    char text[40];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(value));
    return text;
}

} // namespace

bool cKWCommandArgumentFormat::Parse(std::string_view declaration, std::string& error)
{
    // One empty form stands in first, so a failure below leaves a format that takes no arguments.
    // The new forms are gathered apart and moved in only at the end.
    mForms.assign(1, sForm{});
    std::vector<sForm> forms;
    for (;;)
    {
        // Without a further semicolon end is npos, substr takes all the rest and this round is the
        // last. Even an empty text yields one form, so mForms is never empty and Check can call
        // front().
        const size_t end = declaration.find(';');
        sForm form;
        if (!_ParseForm(_Trim(declaration.substr(0, end)), form, error))
            return false;
        forms.push_back(std::move(form));
        if (end == std::string_view::npos)
            break;
        declaration.remove_prefix(end + 1);
    }
    mForms = std::move(forms);
    return true;
}

bool cKWCommandArgumentFormat::_ParseForm(std::string_view text, sForm& form, std::string& error)
{
    static const sKindName kKinds[] = {
        {"int", kKindInt},   {"uint", kKindUint}, {"float", kKindFloat}, {"real", kKindReal},
        {"bool", kKindBool}, {"text", kKindText}, {"word", kKindWord},   {"any", kKindAny},
    };
    while (!text.empty())
    {
        const size_t end = text.find_first_of(" \t");
        std::string_view word = text.substr(0, end);
        text = _Trim(end == std::string_view::npos ? std::string_view() : text.substr(end));
        if (!form.arguments.empty() && form.arguments.back().repeated)
        {
            error = "an argument follows the repeated one";
            return false;
        }
        sArgument argument;
        // The suffix comes off before name and kinds are read. A repeated argument is also
        // optional, so "x:int..." accepts no value at all.
        if (word.size() > 3 && word.substr(word.size() - 3) == "...")
        {
            argument.repeated = argument.optional = true;
            word.remove_suffix(3);
        }
        else if (!word.empty() && word.back() == '?')
        {
            argument.optional = true;
            word.remove_suffix(1);
        }
        const size_t colon = word.find(':');
        if (colon == 0 || colon == std::string_view::npos)
        {
            error = "\"" + std::string(word) + "\" is not name:kind";
            return false;
        }
        argument.name = word.substr(0, colon);
        std::string_view kinds = word.substr(colon + 1);
        for (;;)
        {
            const size_t bar = kinds.find('|');
            const std::string_view kind = kinds.substr(0, bar);
            Uint32 found = 0;
            for (const sKindName& known : kKinds)
                if (kind == known.name)
                    found = known.kind;
            if (!found)
            {
                error = "\"" + std::string(kind) + "\" is no kind of argument";
                return false;
            }
            // Kinds add up as bits: "x:int|text" gives 1 | 32 = 33.
            argument.kinds |= found;
            if (bar == std::string_view::npos)
                break;
            kinds.remove_prefix(bar + 1);
        }
        // Needed arguments must come first, so that the first form.required entries are exactly
        // the needed ones. Check relies on this when it uses the number of given values as the
        // index of the missing argument.
        if (!argument.optional && !form.arguments.empty() && form.arguments.back().optional)
        {
            error = "\"" + argument.name + "\" is needed after one that may be left out";
            return false;
        }
        if (!argument.optional)
            ++form.required;
        // Each argument overwrites this, so the last one decides; nothing can follow a repeated
        // one.
        form.open = argument.repeated;
        form.arguments.push_back(std::move(argument));
    }
    return true;
}

std::string cKWCommandArgumentFormat::_KindNames(Uint32 kinds)
{
    // The order matters: repeats are found by substring search, so "integer" has to come before
    // "unsigned integer", which contains it. Float and real together give "number" once.
    static const sKindName kNames[] = {
        {"integer", kKindInt},  {"unsigned integer", kKindUint},
        {"number", kKindFloat}, {"number", kKindReal},
        {"boolean", kKindBool}, {"string", kKindText},
        {"string", kKindWord},  {"value", kKindAny},
    };
    std::string names;
    for (const sKindName& name : kNames)
        if ((kinds & name.kind) && names.find(name.name) == std::string::npos)
            names += (names.empty() ? "" : " or ") + std::string(name.name);
    return names;
}

std::string cKWCommandArgumentFormat::_Unsuited(lua_State* L, int index, const sArgument& argument)
{
    const int type = lua_type(L, index);
    const Uint32 kinds = argument.kinds;
    const std::string expected = _KindNames(kinds) + " expected, got ";
    // Nil and a missing value are settled before the kinds are looked at, so even "any" refuses
    // nil unless the argument is optional.
    if (type == LUA_TNONE || type == LUA_TNIL)
        return argument.optional ? std::string()
                                 : expected + (type == LUA_TNIL ? "nil" : "no value");
    const bool numeric = type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(L, index));
    const double value = numeric ? static_cast<double>(lua_tonumber(L, index)) : 0.0;
    const bool finite = std::isfinite(value);
    const bool wantsNumber = (kinds & (kKindInt | kKindUint | kKindFloat | kKindReal)) != 0;
    // The integer bounds lie one beyond the range and are exclusive, so a fraction that truncates
    // into the range passes: 2147483647.9 for int, -0.5 for uint.
    if (numeric && finite &&
        ((kinds & kKindReal) || ((kinds & kKindFloat) && std::fabs(value) <= FLT_MAX) ||
         ((kinds & kKindInt) && value > -2147483649.0 && value < 2147483648.0) ||
         ((kinds & kKindUint) && value > -1.0 && value < 4294967296.0)))
        return std::string();
    // Only a real number value has to be finite here. A string that reads as a number still suits
    // text, word or any as a string, whatever its value.
    const bool finiteOrNoNumber = type != LUA_TNUMBER || finite;
    if (((kinds & kKindAny) && finiteOrNoNumber) ||
        ((kinds & kKindBool) && (type == LUA_TBOOLEAN || (type == LUA_TNUMBER && finite))) ||
        ((kinds & kKindText) && (type == LUA_TSTRING || (type == LUA_TNUMBER && finite))) ||
        ((kinds & kKindWord) && type == LUA_TSTRING))
        return std::string();
    if (numeric && !finite && (wantsNumber || type == LUA_TNUMBER))
        return "finite number expected, got " + _Number(value);
    // Left here are finite numbers that no declared kind could hold. With several kinds the int
    // range is named first: 5e9 for "int|uint" reports the int range. The string "5" for a bool
    // argument skips this and ends as "boolean expected, got string".
    if (numeric && wantsNumber)
    {
        const char* range = (kinds & kKindInt)    ? "-2147483648 to 2147483647"
                            : (kinds & kKindUint) ? "0 to 4294967295"
                                                  : "-3.40282347e+38 to 3.40282347e+38";
        return "number " + _Number(value) + " out of the range " + range;
    }
    return expected + lua_typename(L, type);
}

std::string cKWCommandArgumentFormat::_Counts() const
{
    std::string counts;
    for (const sForm& form : mForms)
    {
        // "x:int y:int?" counts as "1 to 2", and "x:int y:int..." as "at least 1".
        const Uint32 most = static_cast<Uint32>(form.arguments.size());
        std::string count = std::to_string(form.required);
        if (form.open)
            count = "at least " + count;
        else if (most > form.required)
            count += " to " + std::to_string(most);
        if (counts.find(count) == std::string::npos)
            counts += (counts.empty() ? "" : " or ") + count;
    }
    return counts;
}

bool cKWCommandArgumentFormat::Check(lua_State* L, const char* function, std::string& error) const
{
    const int given = lua_gettop(L);
    const auto bad = [function](int index, const std::string& name, const std::string& why)
    {
        return "bad argument #" + std::to_string(index) + " ('" + name + "') to '" + function +
               "' (" + why + ")";
    };
    // Among the forms whose count fits, the message kept is from the one that got furthest, and
    // the earlier form wins a tie. For "a:word b:int; a:int b:int" called with ("x", true), the
    // first form fails at 2 and the second at 1, so argument 2 is reported.
    int furthest = 0;
    bool counted = false;
    for (const sForm& form : mForms)
    {
        if (given < static_cast<int>(form.required) ||
            (!form.open && given > static_cast<int>(form.arguments.size())))
            continue;
        counted = true;
        int index = 1;
        for (; index <= given; ++index)
        {
            // Values past the last declared argument are checked against that last one, which only
            // an open form lets happen. An empty form never gets here, because it admits no
            // values, so the subtraction cannot wrap.
            const sArgument& argument =
                form.arguments[std::min<size_t>(index, form.arguments.size()) - 1];
            const std::string why = _Unsuited(L, index, argument);
            if (why.empty())
                continue;
            if (index > furthest)
            {
                furthest = index;
                error = bad(index, argument.name, why);
            }
            break;
        }
        // The loop ran to its end, so every value suits; a call without values passes here too.
        // The error text may still hold an earlier form's message, so it counts only when the
        // result is false.
        if (index > given)
            return true;
    }
    // Some form accepted the count and then refused a value, so error is already set.
    if (counted)
        return false;
    // One form and too few: as Lua's own library, the first given that does not suit, or else
    // the first one missing.
    const sForm& only = mForms.front();
    if (mForms.size() == 1 && given < static_cast<int>(only.required))
    {
        for (int index = 1; index <= given; ++index)
        {
            const sArgument& argument = only.arguments[static_cast<size_t>(index) - 1];
            const std::string why = _Unsuited(L, index, argument);
            if (!why.empty())
            {
                error = bad(index, argument.name, why);
                return false;
            }
        }
        // For "x:int y:int" called with (1), given is 1 and this picks y: "bad argument #2 ('y')
        // to 'f' (integer expected, got no value)".
        const sArgument& missing = only.arguments[static_cast<size_t>(given)];
        error = bad(given + 1, missing.name, _KindNames(missing.kinds) + " expected, got no value");
        return false;
    }
    // This remains for too many values, or for several forms none of which takes this count.
    // "x:int y:int?" called with three values reads "1 to 2 expected, got 3".
    error = "wrong number of arguments to '" + std::string(function) + "' (" + _Counts() +
            " expected, got " + std::to_string(given) + ")";
    return false;
}
