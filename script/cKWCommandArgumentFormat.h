#pragma once

#include "util/PXTypes.h"

#include <string>
#include <string_view>
#include <vector>

struct lua_State;

// The arguments a command takes, as the help text it registers with declares them, and the
// check of a script's call against them. A declaration is one form, or several separated by
// ";". A form names its arguments in order, each "name:kind", with "|" between kinds of which
// any one will do, "?" after one that may be left out (and so may every one after it) and
// "..." after the last when it may come any number of times; an empty form takes none. The
// kinds: int and uint, numbers within the 32-bit integers; float, a finite number within the
// 32-bit floats; real, any finite number; bool, a boolean or a number; text, a string or a
// number; word, a string; any, every value, as the binding converts it. A number given as a
// string that Lua reads as a number counts as that number.
class cKWCommandArgumentFormat
{
public:
    // False, with the reason, for a text that declares no arguments this way; the format then
    // takes none.
    bool Parse(std::string_view declaration, std::string& error);

    // Whether the values on the stack, from 1 to its top, suit one of the forms; otherwise the
    // message of a Lua error that names the function and the argument that does not suit, in
    // the words of Lua's own library ("bad argument #2 ('x') to 'f' (...)").
    bool Check(lua_State* L, const char* function, std::string& error) const;

private:
    enum eKind : Uint32
    {
        kKindInt = 1 << 0,
        kKindUint = 1 << 1,
        kKindFloat = 1 << 2,
        kKindReal = 1 << 3,
        kKindBool = 1 << 4,
        kKindText = 1 << 5,
        kKindWord = 1 << 6,
        kKindAny = 1 << 7,
    };
    struct sArgument
    {
        std::string name;
        Uint32 kinds = 0;
        bool optional = false;
        bool repeated = false;
    };
    struct sForm
    {
        std::vector<sArgument> arguments;
        Uint32 required = 0;
        bool open = false;
    };

    static bool _ParseForm(std::string_view text, sForm& form, std::string& error);
    // Why the value at the index does not suit the argument; empty when it does.
    static std::string _Unsuited(lua_State* L, int index, const sArgument& argument);
    static std::string _KindNames(Uint32 kinds);
    std::string _Counts() const;

    std::vector<sForm> mForms{sForm{}};
};
