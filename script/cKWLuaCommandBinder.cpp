/*
 * Makes the commands of a command server callable from Lua as functions of one global table. Bind
 * finds or creates the table and joins the server as a listener; RegisterFunction then gives each
 * command a slot and puts a closure over that slot in the table. A script's call arrives in
 * Dispatch, which checks the arguments, runs the command on the server and returns its result and
 * outputs. Closures can outlive the binding, so Dispatch compares what they carry with the
 * binder's present state before using it.
 */
#include "script/cKWLuaCommandBinder.h"

#include "framework/KWLog.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cKWCommandParameters.h"
#include "script/KWLuaBinding.h"
#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"
#include "script/cKWLuaPrecisionGuard.h"

#include <lauxlib.h>
#include <lua.h>

#include <string>

namespace
{

constexpr Uint32 kInitialEntries = 500;
// Slots are added in blocks of this size when none is free: with 40 entries, slots 40 to 59 join
// the free list.
constexpr Uint32 kGrowth = 20;
// What a script gets from a function whose binding has ended.
constexpr Sint32 kStaleResult = 2;

} // namespace

cKWLuaCommandBinder::cKWLuaCommandBinder() : mEntries(kInitialEntries)
{
    mIndex.reserve(100);
}

cKWLuaCommandBinder::~cKWLuaCommandBinder() = default;

bool cKWLuaCommandBinder::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWLuaCommandBinderIID)
        *out = static_cast<cIKWLuaCommandBinder*>(this);
    else if (iid == kKWLuaCommandRegistrarIID)
        *out = static_cast<cIKWLuaCommandRegistrar*>(this);
    else
        return cKWRefCount::QueryInterface(iid, out);
    // The reference is added here for the two interfaces above; any other id is left entirely to
    // the base class.
    AddRef();
    return true;
}

// The three go together, as the index and the free list hold positions in mEntries.
void cKWLuaCommandBinder::_Clear()
{
    mEntries.clear();
    mFreeSlots.clear();
    mIndex.clear();
}

bool cKWLuaCommandBinder::Bind(cIKWCommandServer* server, cIKWLua5* universe,
                               const cIKWString& tableName)
{
    if (tableName.Strlen() == 0 || !server || !universe || !universe->GetState())
        return false;
    cIKWLua5State* state = universe->GetState();
    const int top = state->GetTop();
    state->GetGlobal(tableName.ToChar());
    // An existing table is kept with its contents, and a missing one is created. Any other value
    // under the name belongs to the script, so Bind leaves it and fails.
    if (state->IsNil(-1))
    {
        state->NewTable();
        state->SetGlobal(tableName.ToChar());
    }
    else if (!state->IsTable(-1))
    {
        state->SetTop(top);
        return false;
    }
    state->SetTop(top);
    // All of this is in place before AddListener, since RegisterFunction refuses commands while
    // mpState is null.
    mpState = state;
    mpServer = server;
    mTableName = tableName;
    mpInput = new cKWCommandParameters();
    mpOutput = new cKWCommandParameters();
    _Clear();
    if (!server->AddListener(this))
    {
        // Without server and state the binder counts as unbound again; the table stays among the
        // globals.
        mpServer.Reset();
        mpState.Reset();
        return false;
    }
    return true;
}

bool cKWLuaCommandBinder::Unbind()
{
    // The table keeps its functions: the state goes before the server says goodbye.
    mpState.Reset();
    // The local reference keeps the server alive through RemoveListener, while the empty mpServer
    // already makes Dispatch answer kStaleResult.
    const cKWRefPtr<cIKWCommandServer> server(mpServer);
    mpServer.Reset();
    const bool withdrawn = server ? server->RemoveListener(this) : true;
    mpInput.Reset();
    mpOutput.Reset();
    _Clear();
    return withdrawn;
}

bool cKWLuaCommandBinder::_FindEntry(Uint32 commandId, Uint32& slot) const
{
    const auto found = mIndex.find(commandId);
    // The entry has to carry the same id as the index says. The slot is written only on success.
    if (found == mIndex.end() || found->second >= mEntries.size() ||
        mEntries[found->second].commandId != commandId)
        return false;
    slot = found->second;
    return true;
}

bool cKWLuaCommandBinder::RegisterFunction(Uint32 commandId, const cIKWString& name,
                                           const cIKWString& format)
{
    Uint32 slot = 0;
    // A known id is not registered twice: the same name counts as success, another name as
    // failure, and the table is not touched.
    if (_FindEntry(commandId, slot))
        return mEntries[slot].name.IsEqual(name, true);
    if (!mpState)
        return false;
    if (mFreeSlots.empty())
    {
        const Uint32 first = static_cast<Uint32>(mEntries.size());
        mEntries.resize(first + kGrowth);
        for (Uint32 i = first; i < first + kGrowth; ++i)
            mFreeSlots.push_back(i);
    }
    // Slots leave at the front and freed ones join at the back, so a freed slot waits behind those
    // already in the list.
    slot = mFreeSlots.front();
    mFreeSlots.pop_front();
    mIndex[commandId] = slot;
    mEntries[slot] = {commandId, cPXString(name), cPXString(format), {}};
    std::string why;
    // A format that cannot be read takes no arguments: the command is still there for the calls
    // that give none, and the log says why the others fail.
    if (!mEntries[slot].arguments.Parse(format.ToChar(), why))
        KWLogError("Error: cKWLuaCommandBinder::RegisterFunction : The arguments of \"%s\" "
                   "cannot be read from \"%s\": %s\n",
                   name.ToChar(), format.ToChar(), why.c_str());

    const int top = mpState->GetTop();
    mpState->GetGlobal(mTableName.ToChar());
    // The script may have put something else under the name since Bind; then no function is set
    // and the answer is false.
    const bool isTable = mpState->IsTable(-1);
    if (isTable)
    {
        mpState->PushString(name.ToChar());
        // The order fixes the upvalue numbers that Dispatch reads: 1 is the slot, 2 the binder and
        // 3 the state.
        mpState->PushNumber(slot);
        mpState->PushLightUserData(this);
        mpState->PushLightUserData(mpState.get());
        mpState->PushCClosure(Dispatch, 3);
        mpState->SetTable(-3);
    }
    mpState->SetTop(top);
    return isTable;
}

bool cKWLuaCommandBinder::UnregisterFunction(Uint32 commandId, const cIKWString&, const cIKWString&)
{
    Uint32 slot = 0;
    // The id alone finds the entry; the name to clear comes from the entry, not from the caller.
    if (!_FindEntry(commandId, slot))
        return false;
    mFreeSlots.push_back(slot);
    mIndex.erase(commandId);
    // During Unbind the state is already gone, so the table keeps its function and only the slot
    // is released.
    if (mpState)
    {
        const int top = mpState->GetTop();
        mpState->GetGlobal(mTableName.ToChar());
        if (mpState->IsTable(-1))
        {
            mpState->PushString(mEntries[slot].name.ToChar());
            mpState->PushNil();
            mpState->SetTable(-3);
        }
        mpState->SetTop(top);
    }
    return true;
}

int cKWLuaCommandBinder::Dispatch(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    auto* binder = static_cast<cKWLuaCommandBinder*>(lua_touserdata(L, lua_upvalueindex(2)));
    const void* state = lua_touserdata(L, lua_upvalueindex(3));
    const lua_Number slot = lua_tonumber(L, lua_upvalueindex(1));
    // Written as !(slot >= 0) so that NaN is refused as well. The state has to match too, as the
    // binder may since have been unbound or bound to another universe.
    if (!binder || !binder->mpServer || state != binder->mpState.get() || !(slot >= 0) ||
        slot >= static_cast<lua_Number>(binder->mEntries.size()))
    {
        lua_pushnumber(L, kStaleResult);
        return 1;
    }
    const cEntry& entry = binder->mEntries[static_cast<Uint32>(slot)];
    {
        const std::string function =
            binder->mTableName.ToChar() + std::string(".") + entry.name.ToChar();
        std::string error;
        // At the script's line, as the errors of Lua's own library are.
        if (!entry.arguments.Check(L, function.c_str(), error))
            luaL_error(L, "%s", error.c_str());
    }
    cKWCommandParameters& input = *binder->mpInput;
    cKWCommandParameters& output = *binder->mpOutput;
    // Both parameter sets are reused from call to call, so values of the last command have to go
    // first.
    input.Clear();
    output.Clear();
    const int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i)
    {
        cKWVariant value;
        // An argument that cannot be converted becomes 0.0 and keeps its place, so later ones do
        // not shift. Lua counts from 1 and the keys from 0: the third argument has key 2.
        if (!KWLuaToVariant(L, i, value))
            value.SetFloat64(0.0);
        input.SetValue(Uint32(i - 1), value);
    }
    // Copied before the run, because the command may change or clear mEntries; the entry is not
    // read after this.
    const Uint32 commandId = entry.commandId;
    // The server may be released by a command that unbinds; keep it for the run.
    const cKWRefPtr<cIKWCommandServer> server(binder->mpServer);
    // Unbind drops mpOutput, yet the results are still to be read after the command returns.
    const cKWRefPtr<cKWCommandParameters> keepOutput(&output);
    const Sint32 result = server->ExecuteCommand(commandId, &input, &output);
    lua_pushnumber(L, result);
    int pushed = 1;
    for (Sint32 key = output.FirstKey(); key != cKWCommandParameters::kNoKey;
         key = output.NextKey(key))
    {
        // The result already went out as the first value. With two other outputs the script
        // receives three values.
        if (Uint32(key) == kKWCommandResultKey)
            continue;
        lua_checkstack(L, 1);
        KWLuaPushVariant(L, output.FindValue(Uint32(key)));
        ++pushed;
    }
    // Lua takes this many values from the top and discards the arguments below them.
    return pushed;
}
