/*
 * Maps the class IDs of the script module to functions that create the objects, and hands out the
 * one registry that holds this map. The constructor fills it, so the registry is complete before
 * the first caller gets the pointer.
 */
#include "script/KWScriptCOMDirector.h"

#include "script/cKWCommandFileParser.h"
#include "script/cKWLua5State.h"
#include "script/cKWLuaCommandBinder.h"
#include "script/cKWLuaScriptServer.h"
#include "script/cKWLuaState.h"

#include <new>

namespace
{

// A refused interface destroys the new object.
template <typename T, typename I>
bool _Make(Uint32 iid, void** out)
{
    // A failed allocation leaves the pointer null, which answers false instead of throwing.
    cKWRefPtr<cIKWUnknown> object(static_cast<I*>(new (std::nothrow) T));
    return object && object->QueryInterface(iid, out);
}

} // namespace

cKWScriptCOMDirector::cKWScriptCOMDirector()
{
    RegisterClass(kKWLuaScriptServerCID, cKWLuaScriptServer::Create);
    RegisterClassFactory(kKWLuaCommandBinderCID, _Make<cKWLuaCommandBinder, cIKWLuaCommandBinder>);
    RegisterClassFactory(kKWLua5StateCID, _Make<cKWLua5State, cIKWLua5State>);
    RegisterClassFactory(kKWLuaStateCID, _Make<cKWLuaState, cIKWLua5>);
    // Two class IDs create the same class.
    RegisterClassFactory(kKWLuaStateAltCID, _Make<cKWLuaState, cIKWLua5>);
    RegisterClass(kKWCommandFileParserCID, cKWCommandFileParser::Create);
}

cKWScriptCOMDirector* KWGetScriptCOMDirector()
{
    static cKWScriptCOMDirector director;
    return &director;
}
