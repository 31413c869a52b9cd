/*
 * Runs a tutorial script in a Lua state of its own and checks that each button its tasks name is
 * among the known ids. The names are copied out of Lua first and compared after the state is
 * closed. A refusal carries the script's line where one can be found, taken from Lua's message for
 * a script that fails and from a text search for an unknown button.
 */
#include "programs/makedata/VYRTutorialButtons.h"

#include "script/KWLuaBinding.h"
#include "util/PXNumbers.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{

// Lua's message reads "<chunk>:<line>: <why>"; the line is 0 when it names none.
void TutorialLuaRefusal(const char* message, const std::string& chunk, sVYRTutorialRefusal& refusal)
{
    refusal.line = 0;
    // Lua gives no text when the error value is neither a string nor a number.
    refusal.why = message ? message : "does not run";
    const std::string prefix = chunk + ":";
    if (refusal.why.compare(0, prefix.size(), prefix) != 0)
        return;
    const size_t colon = refusal.why.find(':', prefix.size());
    if (colon == std::string::npos)
        return;
    // With the chunk "tasks", "tasks:12: unexpected symbol" has its second colon at 8, so the line
    // is 12 and "unexpected symbol" remains. The number must be read before the text is cut.
    refusal.line = static_cast<Uint32>(std::strtoul(
        refusal.why.substr(prefix.size(), colon - prefix.size()).c_str(), nullptr, 10));
    refusal.why = refusal.why.substr(colon + 1);
    if (!refusal.why.empty() && refusal.why[0] == ' ')
        refusal.why.erase(0, 1);
}

// The first line that holds the name in quotes, else 0.
Uint32 TutorialLineOf(const std::string& script, const std::string& name)
{
    // The quotes on both sides keep a short id from matching inside a longer one. A name the
    // script puts together while running is not found and gives 0.
    std::istringstream lines(script);
    std::string line;
    for (Uint32 number = 1; std::getline(lines, line); ++number)
        if (line.find('\'' + name + '\'') != std::string::npos ||
            line.find('"' + name + '"') != std::string::npos)
            return number;
    return 0;
}

} // namespace

bool VYRCheckTutorialButtons(const std::string& script, const std::string& chunk,
                             const std::set<Uint32>& known, sVYRTutorialRefusal& refusal)
{
    lua_State* L = luaL_newstate();
    if (!L)
    {
        refusal = {0, "no Lua state to run the script in"};
        return false;
    }
    // The "=" makes Lua use the name as it stands in its messages, which is the prefix
    // TutorialLuaRefusal looks for.
    const std::string name = "=" + chunk;
    if (KWLuaLoadTextBuffer(L, script.data(), script.size(), name.c_str()) != 0 ||
        lua_pcall(L, 0, 0, 0) != 0)
    {
        // The message belongs to the state and must be copied before the state is closed.
        TutorialLuaRefusal(lua_tostring(L, -1), chunk, refusal);
        lua_close(L);
        return false;
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "tutorialtasks");
    if (!lua_istable(L, -1))
    {
        lua_close(L);
        refusal = {0, "the script gives no table tutorialtasks"};
        return false;
    }
    // Each task's buttons as the game reads them: strings of hexadecimal ids.
    std::vector<std::string> names;
    const int tasks = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= tasks; ++i)
    {
        // Each push in these loops has its own pop, so that -1 is the same table again on the next
        // turn.
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "target_buttons");
            if (lua_istable(L, -1))
            {
                const int count = static_cast<int>(lua_objlen(L, -1));
                for (int k = 1; k <= count; ++k)
                {
                    lua_rawgeti(L, -1, k);
                    // Lua counts a number as a string here, so an unquoted id is taken by its
                    // decimal text.
                    if (const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr)
                        names.emplace_back(text);
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    // Names are compared by the number they convert to, and a script without buttons passes.
    for (const std::string& button : names)
        if (!known.count(PXHexToUint32(button.c_str())))
        {
            refusal = {TutorialLineOf(script, button),
                       "a task names the button " + button +
                           ", which no layout has and no menu item is"};
            return false;
        }
    return true;
}
